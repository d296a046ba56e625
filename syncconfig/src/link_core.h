#pragma once
// The program's use of the connection library: the phone's IMEI, which
// becomes the profile key of its settings.
#include <cstdint>
#include <string>

namespace orin::syncora {

// Loads LinkCore from the suite's "Common" ProductDir, asks
// Conn_IsEnableConnected for the connection record and returns its IMEI,
// whatever the answer. "" (and a debug message) when the library or its
// entry cannot be loaded.
std::string readProfileKey();

// The message that tells the launcher Syncora has closed.
inline constexpr uint32_t kSyncoraClosed = 1225;

// Sends kSyncoraClosed to the launcher window when it runs.
void notifyLauncherClosed();

}  // namespace orin::syncora
