// The Hubmate program as a process: one instance, found by its title, its
// log records reaching an open log viewer.
#include <thread>

#include "child_process.h"
#include "orin/platform/log_record.h"
#include "orin/platform/window.h"
#include "test_home.h"

namespace {

using orin::test::ChildProcess;
using orin::test::program;

class LauncherStartTest : public orin::test::HomeTest {
 protected:
  static bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(LauncherStartTest, ASecondStartBringsTheFirstForwardAndEnds) {
  ChildProcess viewer({program("orin-winmsg"), "log-viewer"});
  ASSERT_TRUE(waitFor([] {
    return orin::platform::findWindow(orin::platform::kLogViewerClass,
                                      orin::platform::kLogViewerTitle);
  }));
  ChildProcess first({program("Hubmate"), "/tray"});
  ASSERT_TRUE(waitFor([] { return orin::platform::findWindow("Orin PC Suite"); }));
  auto record = viewer.waitForLine("CHubmateDlg::OnInitDialog()");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->rfind("0\tHubmate\t", 0), 0u) << *record;
  EXPECT_NE(record->find(" line in "), std::string::npos) << *record;
  EXPECT_NE(record->find("\tOnInitDialog\t"), std::string::npos) << *record;

  // The second process asks the first to come forward, and ends.
  EXPECT_EQ(orin::test::runProgram({program("Hubmate")}), 0);
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(viewer.waitForLine("CHubmateDlg::OnShowdlg()"));
  EXPECT_EQ(orin::platform::enumWindows().size(), 2u) << "the viewer and one launcher";
}

}  // namespace
