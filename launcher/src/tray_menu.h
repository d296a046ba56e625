#pragma once
// Which items the tray menu holds and which of them are enabled, built
// afresh at each right click from the tool switches and the launcher state.
#include <vector>

#include "suite_config.h"

namespace orin::launcher {

inline constexpr int kCmdTrayOpen = 1114;
inline constexpr int kCmdAbout = 1113;
inline constexpr int kCmdExit = 1115;
inline constexpr int kCmdOption = 1111;
inline constexpr int kCmdWizardOption = 1116;
inline constexpr int kCmdHelp = 1117;

struct TrayMenuState {
  bool phoneConnected = false;
  int syncRunning = 0;  // 0 none, 1 Syncora, 2 Syncwell
  bool modalOpen = false;
  bool suiteProcessRunning = false;  // another process runs from BasePath
};

struct TrayMenuItem {
  int command = 0;  // 0: a separator
  const char* nameId = nullptr;
  bool enabled = true;

  bool operator==(const TrayMenuItem&) const = default;
};

std::vector<TrayMenuItem> buildTrayMenu(const CSuiteConfig& switches, const TrayMenuState& state);

// The tool items of the tray menu in their order, each present when its
// switch is on (the menu bar's Tool menu lists the same).
struct ToolMenuItem {
  int command;
  const char* nameId;
  ToolSwitch presentWhen;
  bool phoneBound;
};
const std::vector<ToolMenuItem>& toolMenuItems();

}  // namespace orin::launcher
