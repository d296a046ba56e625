// The orin-winmsg tool against real listener processes.
#include <thread>

#include "child_process.h"
#include "orin/platform/log_record.h"
#include "orin/platform/window.h"
#include "test_home.h"

using orin::test::ChildProcess;
using orin::test::program;
using orin::test::runProgram;

namespace {

class OrinWinmsgTest : public orin::test::HomeTest {
 protected:
  // Runs the tool to completion and returns its exit code; standard output is captured only when
  // output is given.
  static int winmsg(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<std::string> argv{program("orin-winmsg")};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, output);
  }

  static std::unique_ptr<ChildProcess> listen(const std::vector<std::string>& args) {
    std::vector<std::string> argv{program("orin-winmsg"), "listen"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = std::make_unique<ChildProcess>(argv);
    // Polls for a window titled args[0] up to 1000 times at 10 ms, about ten seconds. The child is
    // returned even if the window never appears, so the test fails later.
    for (int i = 0; i < 1000 && !orin::platform::findWindow(args[0]); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return child;
  }
};

TEST_F(OrinWinmsgTest, SendReachesTheListenerAndPrintsItsAnswer) {
  auto launcher = listen({"Orin PC Suite"});
  std::string output;
  // The sender prints the listener's answer, and the listener prints the message and both
  // parameters, which default to 0.
  ASSERT_EQ(winmsg({"send", "Orin PC Suite", "4025"}, &output), 0);
  EXPECT_EQ(output, "0\n");
  EXPECT_EQ(launcher->readLine(), "4025 0 0");
}

TEST_F(OrinWinmsgTest, ParametersAndAnswerTravelBothWays) {
  auto previous = listen({"Vibo", "4321"});
  std::string output;
  // The title is matched regardless of case. 0x14E1 is 5345, and the negative parameter arrives
  // unchanged.
  ASSERT_EQ(winmsg({"send", "vibo", "0x14E1", "7", "-3"}, &output), 0);
  EXPECT_EQ(output, "4321\n");
  EXPECT_EQ(previous->readLine(), "5345 7 -3");

  // post does not wait for an answer, so nothing is printed. 0xFFFFFFFF is printed back as
  // 4294967295.
  ASSERT_EQ(winmsg({"post", "Vibo", "1225", "0xFFFFFFFF", "2"}, &output), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(previous->readLine(), "1225 4294967295 2");
}

TEST_F(OrinWinmsgTest, ListShowsTitleAndPid) {
  auto launcher = listen({"Orin PC Suite"});
  std::string output;
  ASSERT_EQ(winmsg({"list"}, &output), 0);
  // Each line of the list is title, tab and pid; only this one window exists.
  EXPECT_EQ(output, "Orin PC Suite\t" + std::to_string(launcher->pid()) + "\n");
}

TEST_F(OrinWinmsgTest, LogViewerIsFoundByClassAndTitleAndPrintsEachRecord) {
  namespace platform = orin::platform;
  // A window with the viewer's title but no class is not the viewer.
  auto impostor = listen({platform::kLogViewerTitle});
  // The impostor has the viewer's title but not its class, so a lookup by class and title must not
  // find it.
  EXPECT_FALSE(platform::findWindow(platform::kLogViewerClass, platform::kLogViewerTitle));

  ChildProcess viewer({program("orin-winmsg"), "log-viewer"});
  // Waits up to about ten seconds for the viewer window to appear.
  for (int i = 0;
       i < 1000 && !platform::findWindow(platform::kLogViewerClass, platform::kLogViewerTitle); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(platform::findWindow("kestra frameworks logwnd2", platform::kLogViewerTitle));

  platform::LogRecord record;
  record.level = 3;
  platform::setLogField(record.application, "Hubmate");
  platform::setLogField(record.location, "12 line in hubmate_dlg.cpp");
  // The viewer escapes newline and tab as \n and \t, so each record prints on one tab-separated
  // line.
  platform::setLogField(record.message, "\n-----5\tdone");
  // The 5000 characters are cut to the field and come out as 2047 'f's.
  platform::setLogField(record.function, std::string(5000, 'f'));  // cut to its field
  platform::LResult answer = 0;
  ASSERT_TRUE(platform::sendCopyData(platform::kLogViewerClass, platform::kLogViewerTitle, 0,
                                     &record, sizeof record, &answer));
  // The viewer answers 1 to a block of a record's size.
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(viewer.readLine(), "3\tHubmate\t12 line in hubmate_dlg.cpp\t" + std::string(2047, 'f') +
                                   "\t\\n-----5\\tdone");

  // A block of another size is no record; an oversized block is refused.
  ASSERT_TRUE(platform::sendCopyData(platform::kLogViewerClass, platform::kLogViewerTitle, 0, "x",
                                     1, &answer));
  // A one-byte block is answered with 0.
  EXPECT_EQ(answer, 0);
  // One byte over kMaxCopyDataSize makes sendCopyData itself return false.
  std::vector<unsigned char> huge(platform::kMaxCopyDataSize + 1);
  EXPECT_FALSE(platform::sendCopyData(platform::kLogViewerClass, platform::kLogViewerTitle, 0,
                                      huge.data(), huge.size()));
  // The impostor prints nothing within 200 ms, which shows the copied data reached only the window
  // with the matching class.
  EXPECT_EQ(impostor->readLine(std::chrono::milliseconds(200)), std::nullopt);
}

TEST_F(OrinWinmsgTest, NoWindowWithTheTitleFailsCleanly) {
  std::string output;
  // With no matching window, both send and post exit with 1 and print nothing.
  EXPECT_EQ(winmsg({"send", "Orin PC Suite", "4025"}, &output), 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(winmsg({"post", "Orin PC Suite", "4025"}, &output), 1);
}

TEST_F(OrinWinmsgTest, WrongUsageIsRefused) {
  // Usage errors exit with 2, unlike the 1 for a missing window. The cases are missing arguments,
  // a non-numeric message, too many arguments, a bad parameter, listen with no title or a bad
  // answer "1x", and list with an extra word.
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"shout"},
                                                       {"send", "T"},
                                                       {"send", "T", "abc"},
                                                       {"send", "T", "1", "2"},
                                                       {"post", "T", "1", "2", "x"},
                                                       {"listen"},
                                                       {"listen", "T", "1x"},
                                                       {"list", "extra"}};
  for (const auto& args : cases) {
    std::string output;
    EXPECT_EQ(winmsg(args, &output), 2) << testing::PrintToString(args);
    EXPECT_EQ(output, "");
  }
}

TEST_F(OrinWinmsgTest, ListenerEndsCleanlyOnSigterm) {
  auto listener = listen({"Closing"});
  // stop() returns the wait status. The listener must exit normally with 0, and its window must be
  // gone.
  const int status = listener->stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(orin::platform::findWindow("Closing"));
}

}  // namespace
