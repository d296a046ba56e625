#pragma once
// The Run keys (programs started at logon) mirrored as XDG autostart entries,
// so that a program registered there really starts when the user logs in.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orin/platform/registry.h"

namespace orin::platform::detail {

// True for HKLM or HKCU "SOFTWARE\Microsoft\Windows\CurrentVersion\Run".
bool isRunKey(Hive hive, std::string_view path);

// The entry file of a Run value name.
std::filesystem::path autostartEntryPath(std::string_view valueName);

// The desktop entry that runs a Run command ("\"C:\dir\prog.exe\" /arg"):
// the program with native separators, its arguments, started in its folder.
std::string autostartEntry(std::string_view valueName, std::string_view command);

// Brings the entry of the value in step: written for a text value, removed
// when the value is gone (valueText nullopt).
void mirrorRunValue(std::string_view valueName, const std::optional<std::string>& valueText);

}  // namespace orin::platform::detail
