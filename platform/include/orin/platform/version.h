#pragma once
// GetVersionEx. The emulated Windows version is kept in the registry store
// under HKLM "SOFTWARE\Orin Platform\Windows Version" (DWORD values
// "MajorVersion", "MinorVersion", "BuildNumber", "PlatformId"; a DWORD
// "Unreadable" set to 1 makes the call fail). Missing values give NT 6.1.
#include <cstdint>

namespace orin::platform {

inline constexpr uint32_t kPlatformWin32Windows = 1;  // 95/98/Me
inline constexpr uint32_t kPlatformWin32Nt = 2;       // NT family

inline constexpr const char* kVersionKey = "SOFTWARE\\Orin Platform\\Windows Version";

struct OsVersionInfo {
  uint32_t majorVersion = 6;
  uint32_t minorVersion = 1;
  uint32_t buildNumber = 7601;
  uint32_t platformId = kPlatformWin32Nt;
};

// False (and the last error set) when the version cannot be read.
bool GetVersionEx(OsVersionInfo& info);

}  // namespace orin::platform
