// Window sockets against hostile or careless peers: another user, a dead
// listener, malformed and oversized records, and a storm of senders.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/window.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::ChildProcess;
using orin::test::runProgram;

namespace {

constexpr uint32_t kPeerMessage = 0x8123;
constexpr const char kTitle[] = "Robustness Target";

const std::string kPeer = programDir() + "/orin-window-peer";
const std::string kWinmsg = orin::test::program("orin-winmsg");
// Runs the program that follows as uid and gid 65534 with no supplementary groups.
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

// Counts every entry in a folder. Used for the socket folder and for the /proc fd and task
// folders.
size_t entriesIn(const fs::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// A window of this process that answers wParam + 1 and counts what it got.
class WindowSecurityTest : public orin::test::HomeTest {
 protected:
  // The handler counts every message in received_, and those with any other code in strange_. Its
  // answer of wParam + 1 lets a sender check that the reply belongs to its own message.
  void SetUp() override {
    window_ = std::make_unique<TopLevelWindow>(kTitle, [this](const WindowMessage& m) {
      ++received_;
      if (m.message != kPeerMessage) ++strange_;
      return static_cast<LResult>(m.wParam + 1);
    });
    ASSERT_TRUE(window_->valid());
  }
  void TearDown() override { window_.reset(); }

  fs::path windowsFolder() const { return runtimeDir() / "windows"; }
  // Returns the first .sock file found in the windows folder, or an empty string when there is
  // none.
  std::string socketFile() const {
    for (const auto& entry : fs::directory_iterator(windowsFolder()))
      if (entry.path().extension() == ".sock") return entry.path().string();
    return {};
  }
  // Runs the raw peer, optionally behind a prefix such as kAsNobody, expects exit 0, and returns
  // what it printed, for example "closed\n".
  std::string peer(const std::vector<std::string>& prefix, const std::string& kind) {
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), {kPeer, "raw", socketFile(), kind});
    std::string output;
    EXPECT_EQ(runProgram(argv, &output, std::chrono::seconds(60)), 0) << kind;
    return output;
  }
  // The window still answers a well-formed message of this user.
  void expectStillAnswers() {
    // Sends 41 and expects 42 from the handler's wParam + 1.
    LResult result = 0;
    ASSERT_TRUE(sendMessage(kTitle, kPeerMessage, 41, 0, &result, std::chrono::seconds(30)));
    EXPECT_EQ(result, 42);
  }

  std::unique_ptr<TopLevelWindow> window_;
  std::atomic<int> received_{0};
  std::atomic<int> strange_{0};
};

TEST_F(WindowSecurityTest, AnotherUserCannotFindListOrSend) {
  // Skips unless the test runs as root and setpriv is executable.
  if (geteuid() != 0 || access(kAsNobody[0].c_str(), X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run a client as another user";
  // The home is open; the private runtime folder is what keeps others out.
  fs::permissions(home().path(), fs::perms(0755));
  std::vector<std::string> argv = kAsNobody;
  std::string output;
  argv.insert(argv.end(), {kWinmsg, "list"});
  runProgram(argv, &output);
  // The listing made as the other user must not show this window's title.
  EXPECT_EQ(output.find(kTitle), std::string::npos) << output;
  argv = kAsNobody;
  argv.insert(argv.end(), {kWinmsg, "send", kTitle, "0x8123", "1", "0"});
  // The send made as the other user must exit with 1, and the handler must never run.
  EXPECT_EQ(runProgram(argv, &output), 1) << output;
  EXPECT_EQ(received_, 0);

  // Even a socket left open to all by mistake answers nobody else.
  for (const auto& folder : {runtimeDir(), windowsFolder()})
    fs::permissions(folder, fs::perms(0755));
  // With both folders at 0755 and the socket at 0666, the other user can reach the socket file.
  // The peer must still see "closed", with nothing received. Permissions are then put back to 0600
  // and 0700.
  fs::permissions(socketFile(), fs::perms(0666));
  EXPECT_EQ(peer(kAsNobody, "valid"), "closed\n");
  EXPECT_EQ(received_, 0);
  fs::permissions(socketFile(), fs::perms(0600));
  for (const auto& folder : {runtimeDir(), windowsFolder()})
    fs::permissions(folder, fs::perms(0700));
  expectStillAnswers();
}

TEST_F(WindowSecurityTest, MalformedRecordsAreDroppedAndTheListenerGoesOn) {
  // Each kind must be closed without a reply, and a normal message must still be answered
  // afterwards. strange_ staying 0 shows that no malformed record reached the handler as a
  // message.
  for (const char* kind : {"garbage", "short", "oversized"}) {
    EXPECT_EQ(peer({}, kind), "closed\n") << kind;
    expectStillAnswers();
  }
  EXPECT_EQ(strange_, 0);
  // "answer 1" is the handler's wParam + 1 for the raw peer's request.
  EXPECT_EQ(peer({}, "valid"), "answer 1\n");
}

TEST_F(WindowSecurityTest, ASilentPeerDoesNotBlockOthers) {
  ChildProcess silent({kPeer, "raw", socketFile(), "silent"});
  // Gives the silent peer time to connect before this user's message goes out.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  expectStillAnswers();
}

TEST_F(WindowSecurityTest, AKilledListenerLeavesNoStaleEntry) {
  const size_t before = entriesIn(windowsFolder());
  {
    ChildProcess listener({kWinmsg, "listen", "Doomed Window"});
    // Polls up to 600 times at 50 ms, about 30 seconds, for the listener's window to appear.
    for (int i = 0; i < 600 && !findWindow("Doomed Window"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(findWindow("Doomed Window"));
    ::kill(listener.pid(), SIGKILL);
    listener.wait(std::chrono::seconds(30));
  }
  EXPECT_FALSE(findWindow("Doomed Window"));
  for (const auto& info : enumWindows()) EXPECT_NE(info.title, "Doomed Window");
  EXPECT_EQ(entriesIn(windowsFolder()), before);
  EXPECT_FALSE(sendMessage("Doomed Window", kPeerMessage, 0, 0, nullptr, std::chrono::seconds(5)));
  expectStillAnswers();
}

size_t countIn(const char* folder) { return entriesIn(folder); }

// 4 senders of 250 messages each, 1000 in all.
TEST_F(WindowSecurityTest, StormOfSendersIsAnsweredWithoutLeaks) {
  constexpr int kSenders = 4;
  constexpr int kEach = 250;
  expectStillAnswers();
  // The fd and thread baselines are taken after one message has already been answered.
  const size_t fdsBefore = countIn("/proc/self/fd");
  const size_t threadsBefore = countIn("/proc/self/task");
  const int receivedBefore = received_;
  {
    std::vector<std::unique_ptr<ChildProcess>> senders;
    for (int i = 0; i < kSenders; ++i)
      senders.push_back(std::make_unique<ChildProcess>(
          std::vector<std::string>{kPeer, "storm", kTitle, std::to_string(kEach)}));
    for (auto& sender : senders) {
      // Each sender prints one line when it is done, waited for up to 120 seconds. The line must
      // read "answered 250 timed-out 0".
      auto line = sender->readLine(std::chrono::seconds(120));
      ASSERT_TRUE(line);
      EXPECT_EQ(*line, "answered " + std::to_string(kEach) + " timed-out 0");
    }
  }
  // The handler must have run exactly 1000 more times.
  EXPECT_EQ(received_ - receivedBefore, kSenders * kEach);
  // Connections close on the listener's side a moment after the senders end.
  for (int i = 0; i < 600 && (countIn("/proc/self/fd") > fdsBefore ||
                              countIn("/proc/self/task") > threadsBefore);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(countIn("/proc/self/fd"), fdsBefore);
  EXPECT_LE(countIn("/proc/self/task"), threadsBefore);
  RecordProperty("messages", kSenders * kEach);
}

}  // namespace
