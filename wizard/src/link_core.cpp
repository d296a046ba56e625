/*
 * Wraps the wizard's use of LinkCore.dll. Each function loads the library for one call and
 * releases it when it returns, logging a debug line if loading fails. The record is copied into a
 * ChosenConnection, written back key by key, and the launcher window is told by a message.
 */
#include "link_core.h"

#include <cstring>
#include <string>

#include "LinkCore.h"
#include "orin/platform/debug.h"
#include "orin/platform/library.h"
#include "orin/platform/window.h"
#include "page_messages.h"

namespace orin::wizard {

namespace {

constexpr const char* kLoadFailed = "[LINKSTEP] LoadLibrary Faild -- SetconnDeviceInfo -- ";

// A failed load of LinkCore leaves a debug line.
void noteLoad(const platform::ScopedLibrary& library) {
  if (!library.loaded()) platform::OutputDebugString(kLoadFailed);
}

template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

std::optional<ChosenConnection> loadRecordedConnection() {
  const platform::ScopedLibrary library("LinkCore.dll");
  noteLoad(library);
  auto getConnCommData = library.bind<PFN_Conn_RecordArg>("GetConnCommData");
  if (!getConnCommData) return std::nullopt;
  ConnCommData record{};
  if (getConnCommData(&record) != 1) return std::nullopt;
  return ChosenConnection{field(record.phone), field(record.device), field(record.port),
                          field(record.imei), field(record.modem)};
}

bool writeConnection(const ChosenConnection& chosen, int transport) {
  const platform::ScopedLibrary library("LinkCore.dll");
  noteLoad(library);
  auto write = library.bind<PFN_Conn_WriteConnData>("Conn_WriteConnData");
  // The load failure was already logged above; a missing entry point also returns false before any
  // key is written.
  if (!write) return false;
  write(chosen.phone.c_str(), CONN_KEY_PHONE);
  write(chosen.port.c_str(), CONN_KEY_PORT);
  write(chosen.device.c_str(), CONN_KEY_DEVICE);
  write(std::to_string(transport).c_str(), CONN_KEY_TRANS);
  write(chosen.imei.c_str(), CONN_KEY_IMEI);
  // Written even when empty: a modem port left from an earlier phone would
  // send this phone's commands to the wrong port.
  write(chosen.modem.c_str(), CONN_KEY_MODEM);
  return true;
}

bool notifyLauncher(uint32_t message) {
  // The window is looked up first, so a launcher that is not running gives false plus a debug
  // line, and no message is sent.
  if (!platform::findWindow(kLauncherTitle)) {
    platform::OutputDebugString("[LINKSTEP] Launcher Not Found");
    return false;
  }
  return platform::sendMessage(kLauncherTitle, message, 0, 0);
}

}  // namespace orin::wizard
