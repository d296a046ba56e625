/*
 * Builds the tray menu as a flat list of command items and separators from one table of tool rows.
 * The switches decide which rows appear, and the TrayMenuState decides which of them are enabled.
 */
#include "tray_menu.h"

#include "tool_catalogue.h"

namespace orin::launcher {

namespace {

// The tool items and, with command 0, the separators that close a block of
// tools; each present when its switch is on.
constexpr ToolMenuItem kToolRows[] = {
    {kCmdVaultkeep, "IDS_VAULTKEEP", ToolSwitch::Vaultkeep, true},
    {kCmdFilebay, "IDS_FILEBAY", ToolSwitch::Filebay, true},
    {kCmdPeoplebook, "IDS_PEOPLEBOOK", ToolSwitch::Peoplebook, true},
    {kCmdTextbay, "IDS_TEXTBAY", ToolSwitch::Textbay, true},
    {0, nullptr, ToolSwitch::AllTools, false},
    {kCmdMedley, "IDS_MEDLEY", ToolSwitch::Medley, false},
    {kCmdVibo, "IDS_VIBO", ToolSwitch::Vibo, true},
    {kCmdPictor, "IDS_PICTOR", ToolSwitch::Pictor, false},
    {0, nullptr, ToolSwitch::AllMultimedia, false},
    {kCmdWebhop, "IDS_WEBHOP", ToolSwitch::Webhop, true},
};

}  // namespace

const std::vector<ToolMenuItem>& toolMenuItems() {
  static const std::vector<ToolMenuItem> items = [] {
    std::vector<ToolMenuItem> list;
    for (const auto& row : kToolRows)
      if (row.command != 0) list.push_back(row);
    return list;
  }();
  return items;
}

std::vector<TrayMenuItem> buildTrayMenu(const CSuiteConfig& switches, const TrayMenuState& state) {
  const bool phone = state.phoneConnected;
  std::vector<TrayMenuItem> menu = {
      {kCmdTrayOpen, "IDS_TRAY_OPEN", true},
      {},
      {kCmdSyncNow, "IDS_SYNCHRONISE", phone && state.syncRunning != 1},
      {kCmdSyncora, "IDS_SYNCORA", phone && state.syncRunning != 2},
      {},
  };
  for (const auto& row : kToolRows) {
    if (!switches.isOn(row.presentWhen)) continue;
    menu.push_back(row.command == 0
                       ? TrayMenuItem{}
                       : TrayMenuItem{row.command, row.nameId, !row.phoneBound || phone});
  }
  menu.push_back({});
  menu.push_back({kCmdAbout, "IDS_MENU_ABOUT", true});
  menu.push_back({});
  // Exit stays disabled while another suite process runs or a modal window is open.
  menu.push_back({kCmdExit, "IDS_MENU_EXIT", !state.suiteProcessRunning && !state.modalOpen});
  return menu;
}

}  // namespace orin::launcher
