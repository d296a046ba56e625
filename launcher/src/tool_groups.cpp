/*
 * Describes the main window's three tool groups from a static table and keeps two small pieces of
 * state. GroupAccordion tracks the open group and the one open before it across header clicks.
 * ClickGuard throttles list clicks using one recorded time.
 */
#include "tool_groups.h"

#include "hub_log.h"

namespace orin::launcher {

namespace {

struct GroupTool {
  int group;
  ToolSwitch presentWhen;
  GroupRow row;
};

constexpr GroupTool kGroupTools[] = {
    {kGroupTool, ToolSwitch::Vaultkeep, {kVaultkeep, kCmdVaultkeep, "IDS_VAULTKEEP", true}},
    {kGroupTool, ToolSwitch::Filebay, {kFilebay, kCmdFilebay, "IDS_FILEBAY", true}},
    {kGroupTool, ToolSwitch::Peoplebook, {kPeoplebook, kCmdPeoplebook, "IDS_PEOPLEBOOK", true}},
    {kGroupTool, ToolSwitch::Textbay, {kTextbay, kCmdTextbay, "IDS_TEXTBAY", true}},
    {kGroupMultimedia, ToolSwitch::Medley, {kMedley, kCmdMedley, "IDS_MEDLEY", false}},
    {kGroupMultimedia, ToolSwitch::Vibo, {kVibo, kCmdVibo, "IDS_VIBO", true}},
    {kGroupMultimedia, ToolSwitch::Pictor, {kPictor, kCmdPictor, "IDS_PICTOR", false}},
    {kGroupCommunication, ToolSwitch::Webhop, {kWebhop, kCmdWebhop, "IDS_WEBHOP", false}},
};

}  // namespace

const char* groupTitleId(int group) {
  switch (group) {
    case kGroupTool: return "IDS_STATIC_VAULTKEEPTITLE";
    case kGroupMultimedia: return "IDS_STATIC_MUTITITLE";
    // Any number other than Tool or Multimedia, Communication included, gets the Webhop title.
    default: return "IDS_STATIC_WEBHOPTITLE";
  }
}

bool groupShown(const CSuiteConfig& switches, int group) {
  switch (group) {
    case kGroupTool: return switches.isOn(ToolSwitch::AllTools);
    case kGroupMultimedia: return switches.isOn(ToolSwitch::AllMultimedia);
    case kGroupCommunication: return switches.isOn(ToolSwitch::Webhop);
    default: return false;
  }
}

std::vector<GroupRow> groupRows(const CSuiteConfig& switches, int group) {
  std::vector<GroupRow> rows;
  for (const auto& tool : kGroupTools)
    if (tool.group == group && switches.isOn(tool.presentWhen)) rows.push_back(tool.row);
  return rows;
}

void GroupAccordion::clickHeader(int group, int visibleGroups) {
  if (visibleGroups <= 1) return;
  if (group != open_) {
    previous_ = open_;
    open_ = group;
  } else if (previous_ != open_) {
    // Trace from open 1: clicking 2 gives open 2, previous 1; clicking 2 again swaps back to open
    // 1, previous 2. While previous equals open, as right after construction, clicking the open
    // header does nothing.
    std::swap(open_, previous_);
  }
}

bool ClickGuard::accept(Clock::time_point now) {
  if (!recorded_) {
    recorded_ = now;
    return true;
  }
  // The interval runs from the recorded click, not from the last rejected one: clicks at 0 s, 3 s
  // and 6 s are accepted, rejected and accepted.
  if (now - *recorded_ < kInterval) {
    HUB_LOG("\n------------------------------------5");
    return false;
  }
  recorded_.reset();
  return true;
}

}  // namespace orin::launcher
