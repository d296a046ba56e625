/*
 * Fills OsVersionInfo from HKLM dwords under kVersionKey, each absent value taking the struct's
 * default.
 */
#include "orin/platform/version.h"

#include "orin/platform/errors.h"
#include "orin/platform/registry.h"

namespace orin::platform {

bool GetVersionEx(OsVersionInfo& info) {
  auto read = [](const char* name, uint32_t fallback) {
    return registry::readDword(Hive::LocalMachine, kVersionKey, name).value_or(fallback);
  };
  // An "Unreadable" dword of 1 fails the call with kErrorInvalidParameter and leaves info
  // untouched.
  if (read("Unreadable", 0) == 1) {
    setLastError(kErrorInvalidParameter);
    return false;
  }
  const OsVersionInfo defaults;
  info.majorVersion = read("MajorVersion", defaults.majorVersion);
  info.minorVersion = read("MinorVersion", defaults.minorVersion);
  info.buildNumber = read("BuildNumber", defaults.buildNumber);
  info.platformId = read("PlatformId", defaults.platformId);
  setLastError(kErrorSuccess);
  return true;
}

}  // namespace orin::platform
