/*
 * Reads the phone's IMEI through LinkCore for use as the settings profile key, and tells the
 * launcher window, found by its title, that the program has closed.
 */
#include "link_core.h"

#include <cstring>

#include "LinkCore.h"
#include "orin/common/registry_key.h"
#include "orin/platform/debug.h"
#include "orin/platform/library.h"
#include "orin/platform/window.h"

namespace orin::syncora {

namespace {
constexpr const char* kLauncherTitle = "Orin PC Suite";
}  // namespace

std::string readProfileKey() {
  const std::string productDir =
      common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteCommonKey)
          .readText("ProductDir");
  // An empty ProductDir skips loading and takes the failure path.
  platform::ModuleHandle module =
      productDir.empty() ? nullptr : platform::LoadLibrary(productDir + "/LinkCore.dll");
  auto isEnableConnected = module ? reinterpret_cast<PFN_Conn_RecordArg>(
                                        platform::GetProcAddress(module, "Conn_IsEnableConnected"))
                                  : nullptr;
  if (!isEnableConnected) {
    if (module) platform::FreeLibrary(module);
    platform::OutputDebugString("LoadLibrary Faild [Conn_EnableCheck]");
    return {};
  }
  // The record is zeroed, so imei reads as empty if the call fills nothing. strnlen stops at the
  // array end when no terminator is present.
  ConnCommData record{};
  isEnableConnected(&record);
  platform::FreeLibrary(module);
  return std::string(record.imei, strnlen(record.imei, sizeof record.imei));
}

void notifyLauncherClosed() {
  // The lookup keeps the send from running when no launcher window exists.
  if (platform::findWindow(kLauncherTitle))
    platform::sendMessage(kLauncherTitle, kSyncoraClosed, 0, 0);
}

}  // namespace orin::syncora
