#pragma once
// Where the platform keeps its per-user state. When ORIN_HOME is set, every
// folder below lives under it, so tests and parallel suites never meet.
#include <filesystem>
#include <optional>

namespace orin::platform {

// ORIN_HOME when set, else the user's data folder for the suite
// ($XDG_DATA_HOME/orin-pc-suite2 or ~/.local/share/orin-pc-suite2).
std::filesystem::path homeDir();

// Registry hive files. Created on demand.
std::filesystem::path registryDir();

// Where window sockets, mutex locks, COM-number claims and plugged-in virtual
// devices live: ORIN_HOME/run, else $XDG_RUNTIME_DIR/orin-pc-suite2 (or
// /tmp/orin-pc-suite2-UID). Created on demand with mode 0700, but not
// checked: everything that uses the folder asks privateRuntimeDir().
std::filesystem::path runtimeDir();

// The runtime folder when it is safe to use, checked as ssh-agent and tmux
// check theirs: a real folder (not a symbolic link), owned by this user, with
// no access for group or others. Otherwise nullopt with the last error
// kErrorAccessDenied; the folder and the reason are written to standard
// error and the debug log (once per process), and the folder is not used.
std::optional<std::filesystem::path> privateRuntimeDir();

// XDG autostart entries (the Run key's mirror): ORIN_HOME/autostart, else
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart). Created on demand.
std::filesystem::path autostartDir();

// Log files that the programs keep (for example the wizard's scan log).
std::filesystem::path logDir();

}  // namespace orin::platform
