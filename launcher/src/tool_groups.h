#pragma once
// The three tool groups of the main window (Tool, Multimedia, Communication)
// shown as an accordion, their rows, and the click guard of the lists.
#include <chrono>
#include <optional>
#include <vector>

#include "suite_config.h"
#include "tool_catalogue.h"

namespace orin::launcher {

enum ToolGroup { kGroupTool = 1, kGroupMultimedia = 2, kGroupCommunication = 3 };

struct GroupRow {
  int number;  // tool number
  int command;
  const char* nameId;
  bool phoneBound;  // launches only while a phone is connected
};

// The header's string name of a group, and whether the switches show it.
const char* groupTitleId(int group);
bool groupShown(const CSuiteConfig& switches, int group);
// The rows of a group whose switches are on, in order.
std::vector<GroupRow> groupRows(const CSuiteConfig& switches, int group);

// Exactly one group is open. A click on a closed header opens it; a click on
// the open one reopens the group open before it. With one visible group the
// headers do nothing.
class GroupAccordion {
 public:
  explicit GroupAccordion(int openGroup) : open_(openGroup), previous_(openGroup) {}
  void clickHeader(int group, int visibleGroups);
  int open() const { return open_; }

 private:
  int open_;
  int previous_;
};

// One guard for the three lists: a first click records the time; the next
// one is ignored when it comes within 5000 ms of that time, else it is
// accepted and re-arms the guard, so that the click after it records anew.
class ClickGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{5000};
  bool accept(Clock::time_point now = Clock::now());

 private:
  std::optional<Clock::time_point> recorded_;
};

}  // namespace orin::launcher
