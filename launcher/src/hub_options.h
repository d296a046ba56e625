#pragma once
// The settings the option dialogs change: starting with the desktop (the
// Run value and STARTWINDOW) and the wizard's security check (CONN_START of
// the connection file).
#include <optional>
#include <string>

#include "suite_config.h"

namespace orin::launcher {

inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "Hubmate";

// The autostart command for a base folder:
// "BASEPATH\Hubmate_Setup.exe" /tray
std::string autostartCommand(const std::string& basePath);

// OK of the Option dialog. On: the Run value is written (when BasePath can
// be read); off: it is deleted. STARTWINDOW follows, unless the Run key
// cannot be opened (then nothing changes and the result is false).
bool applyStartWithDesktop(bool on, const CSuiteConfig& config);

// The connection file (ProductDir of "\Common", then "Conninfo.ini");
// nullopt when ProductDir cannot be read.
std::optional<std::string> connInfoPath();

// CONN_START of [SECUINFO], default 2; nullopt without the connection file's
// folder.
std::optional<int> readConnStart();
// As the connection checks read it: a 2 (or a missing key) is written back
// as "0" and read as 0.
std::optional<int> readConnStartForCheck();
bool writeConnStart(int value);

}  // namespace orin::launcher
