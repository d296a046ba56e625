/*
 * Wraps the transfer library in a fixed order of calls: bind loads it once and resolves four entry
 * points, connect opens a phone session with a fresh try count, check passes a code and counts the
 * try, and disconnect ends the session. Each step returns false or Failed until the step before it
 * has succeeded.
 */
#include "security_check.h"

#include "orin/platform/debug.h"

namespace orin::wizard {

SecurityCheck::~SecurityCheck() {
  // The session is ended before the library is freed, because disconnect_ points into that
  // library.
  disconnect();
  if (module_) platform::FreeLibrary(module_);
}

bool SecurityCheck::bind(platform::WindowHandle frame) {
  if (bound_) return true;
  if (!module_) module_ = platform::LoadLibrary("Ferrylink.dll");
  if (!module_) {
    platform::OutputDebugString("[LINKSTEP] Transfer LoadLibrary Faild");
    return false;
  }
  initalize_ = reinterpret_cast<InitalizeFn>(platform::GetProcAddress(module_, "Fery_Initalize"));
  connect_ =
      reinterpret_cast<ConnectFn>(platform::GetProcAddress(module_, "Fery_VAULTKEEP_Connect"));
  checkPass_ = reinterpret_cast<CheckPassFn>(
      platform::GetProcAddress(module_, "Fery_VAULTKEEPTOOL_CheckPass"));
  disconnect_ = reinterpret_cast<DisconnectFn>(
      platform::GetProcAddress(module_, "Fery_VAULTKEEP_Disconnect"));
  if (!initalize_ || !connect_ || !checkPass_ || !disconnect_) return false;
  initalize_(frame, "");
  bound_ = true;
  return true;
}

bool SecurityCheck::connect(int portNumber, int transport, platform::WindowHandle frame) {
  if (!bound_) return false;
  if (connected_) return true;
  // Tries belong to one session with one phone.
  tries_ = 0;
  int32_t value = 0;
  // Any nonzero return counts as an opened session.
  connected_ = connect_(portNumber, &value, "", frame, transport) != 0;
  return connected_;
}

SecurityCheck::Outcome SecurityCheck::check(const std::string& code) {
  if (!connected_ || tries_ >= kMaxTries) return Outcome::Failed;
  ++tries_;
  // Only the first four characters are passed on, and a shorter code is passed whole.
  if (checkPass_(code.substr(0, 4).c_str()) != 0) return Outcome::Accepted;
  // With kMaxTries at 3, three wrong codes give Rejected, Rejected, Exhausted, and every later
  // call gives Failed until connect starts a new session.
  return tries_ >= kMaxTries ? Outcome::Exhausted : Outcome::Rejected;
}

void SecurityCheck::disconnect() {
  if (!connected_) return;
  disconnect_();
  connected_ = false;
}

}  // namespace orin::wizard
