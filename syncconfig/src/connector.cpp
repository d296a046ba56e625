/*
 * Runs the Mailbridge connector's profile setup for one data kind by loading the library,
 * resolving three entries and calling them in order.
 */
#include "connector.h"

#include "Mailbridge.h"
#include "orin/platform/library.h"

namespace orin::syncora {

int callConnector(const std::string& programDir, const std::string& profileKey, int kind) {
  platform::ModuleHandle module = platform::LoadLibrary(programDir + "/Mailbridge.dll");
  // Falls back to the bare name, leaving the search to the platform loader.
  if (!module) module = platform::LoadLibrary("Mailbridge.dll");
  if (!module) return -1;
  auto initialize =
      reinterpret_cast<PFN_Mailbridge_Initialize>(platform::GetProcAddress(module, "Initialize"));
  auto terminate =
      reinterpret_cast<PFN_Mailbridge_Terminate>(platform::GetProcAddress(module, "Terminate"));
  auto setProfile =
      reinterpret_cast<PFN_Mailbridge_SetProfile>(platform::GetProcAddress(module, "SetProfile"));
  if (!initialize || !terminate || !setProfile) {
    platform::FreeLibrary(module);
    return -1;
  }
  // Because of short-circuiting, SetProfile runs only after Initialize returns 0, and Terminate
  // only after both do.
  if (initialize() == 0 && setProfile(profileKey.c_str(), kind) == 0) terminate();
  platform::FreeLibrary(module);
  return 0;
}

}  // namespace orin::syncora
