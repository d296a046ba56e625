#pragma once
// The security-code check: the phone itself proves the typed code through
// the transfer library, loaded at run time. The wizard stores no code.
// The calls block while the phone answers; the frame makes them on its
// SerialWorker thread, one at a time.
#include <cstdint>
#include <string>

#include "Ferrylink.h"
#include "orin/platform/library.h"
#include "orin/platform/window.h"

namespace orin::wizard {

class SecurityCheck {
 public:
  static constexpr int kMaxTries = 3;

  enum class Outcome {
    Accepted,   // the phone accepted the code
    Rejected,   // wrong code, tries are left
    Exhausted,  // the last try was wrong
    Failed,     // the library or the phone session is not available
  };

  SecurityCheck() = default;
  ~SecurityCheck();
  SecurityCheck(const SecurityCheck&) = delete;
  SecurityCheck& operator=(const SecurityCheck&) = delete;

  // Loads and binds the library and initialises it with the frame's window
  // handle. False when the library or an entry point is missing.
  bool bind(platform::WindowHandle frame);
  // Opens the phone session once, with a fresh count of tries. False when
  // the phone refused it.
  bool connect(int portNumber, int transport, platform::WindowHandle frame);
  // Passes the code to the phone; the session stays open after Accepted so
  // that the caller can end it after its pause.
  Outcome check(const std::string& code);
  void disconnect();

  bool connected() const { return connected_; }

 private:
  using InitalizeFn = decltype(&Fery_Initalize);
  using ConnectFn = decltype(&Fery_VAULTKEEP_Connect);
  using CheckPassFn = decltype(&Fery_VAULTKEEPTOOL_CheckPass);
  using DisconnectFn = decltype(&Fery_VAULTKEEP_Disconnect);

  platform::ModuleHandle module_ = nullptr;
  InitalizeFn initalize_ = nullptr;
  ConnectFn connect_ = nullptr;
  CheckPassFn checkPass_ = nullptr;
  DisconnectFn disconnect_ = nullptr;
  bool bound_ = false;
  bool connected_ = false;
  int tries_ = 0;
};

}  // namespace orin::wizard
