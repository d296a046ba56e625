#pragma once
// Where the platform keeps its per-user state. When ORIN_HOME is set, every
// folder below lives under it, so tests and parallel suites never meet.
#include <filesystem>

namespace orin::platform {

// ORIN_HOME when set, else the user's data folder for the suite
// ($XDG_DATA_HOME/orin-pc-suite2 or ~/.local/share/orin-pc-suite2).
std::filesystem::path homeDir();

// Registry hive files. Created on demand.
std::filesystem::path registryDir();

// Window sockets, mutex locks and plugged-in virtual devices: ORIN_HOME/run,
// else $XDG_RUNTIME_DIR/orin-pc-suite2 (or /tmp/orin-pc-suite2-UID).
// Created on demand with mode 0700.
std::filesystem::path runtimeDir();

// XDG autostart entries (the Run key's mirror): ORIN_HOME/autostart, else
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart). Created on demand.
std::filesystem::path autostartDir();

// Log files that the programs keep (for example the wizard's scan log).
std::filesystem::path logDir();

}  // namespace orin::platform
