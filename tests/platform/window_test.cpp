/*
 * Tests message passing between windows found by title. It covers the in-process MessageQueue and
 * its handles, TopLevelWindow handlers reached by sendMessage and postMessage from other threads,
 * and listener processes run from orin-winmsg, which the tests stop, kill or outlive. Windows of
 * other processes are reached through socket files under runtimeDir()/windows, so several tests
 * inspect that folder. The fixture helpers wait for a title to be found, stop a process completely
 * and list the window files; a free helper polls for any condition.
 */
#include "orin/platform/window.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "child_process.h"
#include "orin/platform/errors.h"
#include "orin/platform/paths.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::ChildProcess;
using orin::test::program;

namespace {

// Polls until the condition holds; false when the ceiling passes first.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::seconds ceiling = std::chrono::seconds(30)) {
  // Measured on the steady clock, so changes to the wall clock neither shorten nor stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + ceiling;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class WindowTest : public orin::test::HomeTest {
 protected:
  // A listener child registers its window a moment after it starts.
  static bool waitUntilFound(const std::string& title) {
    // 1000 tries 10 ms apart give about ten seconds.
    for (int i = 0; i < 1000; ++i) {
      if (findWindow(title)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // kill(SIGSTOP) only queues the stop: wait until every thread of the
  // process is really stopped, or its listener may still answer.
  static bool stopProcess(pid_t pid) {
    kill(pid, SIGSTOP);
    // Each thread of the process has an entry under /proc/<pid>/task.
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (int i = 0; i < 1000; ++i) {
      bool allStopped = true;
      for (const auto& task : fs::directory_iterator(tasks)) {
        const std::string stat = orin::test::readFile((task.path() / "stat").string());
        // The state letter comes two characters after the last ')', since the thread name in
        // parentheses may itself hold ')' or spaces. 'T' means stopped, and a line too short to
        // hold the letter counts as not stopped.
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T')
          allStopped = false;
      }
      if (allStopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Lists the file names in the windows folder; directory_iterator throws if the folder is absent.
  static std::vector<std::string> windowFiles() {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(runtimeDir() / "windows"))
      names.push_back(file.path().filename().string());
    return names;
  }
};

// --- the in-process queue ---------------------------------------------------

TEST(MessageQueue, PostsFromSeveralThreadsArriveInPostingOrder) {
  // Four threads each post 500 messages under their own message number, with wParam counting from
  // 0 to 499. Within each message number the wParams must arrive in sequence, while threads may
  // interleave. The wakeup runs once per post, 2000 times in all.
  MessageQueue queue;
  std::atomic<int> wakeups{0};
  queue.setWakeup([&] { ++wakeups; });
  constexpr int kThreads = 4;
  constexpr WParam kPerThread = 500;
  std::vector<std::thread> posters;
  for (uint32_t thread = 0; thread < kThreads; ++thread)
    posters.emplace_back([&, thread] {
      for (WParam i = 0; i < kPerThread; ++i)
        EXPECT_TRUE(postMessage(queue.handle(), 0x8065 + thread, i, -1));
    });
  std::map<uint32_t, WParam> next;
  size_t received = 0;
  // Drained while the posters still run, as the owner's thread would.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (received < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) {
    // wait returns a batch, which may be empty after ten seconds; the outer deadline bounds the
    // whole drain.
    for (const WindowMessage& m : queue.wait(std::chrono::seconds(10))) {
      // next[m.message] starts at 0 for an unseen number and counts up with each message it
      // checks.
      EXPECT_EQ(m.wParam, next[m.message]++) << "message " << m.message;
      EXPECT_EQ(m.lParam, -1);
      ++received;
    }
  }
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(received, kThreads * kPerThread);
  EXPECT_EQ(wakeups, static_cast<int>(kThreads * kPerThread));
  EXPECT_TRUE(queue.drain().empty());
}

// A destroyed queue's handle is not given to the next queue, so a late post fails with
// InvalidWindowHandle instead of reaching it; handle 0 is refused too.
TEST(MessageQueue, PostToADestroyedWindowFailsAndItsHandleIsNotReused) {
  auto queue = std::make_unique<MessageQueue>();
  const WindowHandle old = queue->handle();
  ASSERT_NE(old, 0u);
  queue.reset();
  MessageQueue newer;
  EXPECT_NE(newer.handle(), old);
  EXPECT_FALSE(postMessage(old, 0x87BB, 101, 0));
  EXPECT_EQ(lastError(), kErrorInvalidWindowHandle);
  EXPECT_FALSE(postMessage(WindowHandle{0}, 1, 0, 0));
  EXPECT_TRUE(newer.drain().empty());
}

// --- titled windows in this process ------------------------------------------

TEST_F(WindowTest, SendFindsTheTitleWithoutCaseAndReturnsTheResult) {
  TopLevelWindow window("Orin PC Suite", [](const WindowMessage& m) {
    // For the send below: (4000 + 25) × -2 = -8050.
    return static_cast<LResult>(m.message + m.wParam) * m.lParam;
  });
  ASSERT_TRUE(window.valid());
  // Titles match without regard to case but in full, so a longer title is not found.
  EXPECT_TRUE(findWindow("ORIN pc suite"));
  EXPECT_FALSE(findWindow("Orin PC Suite 2"));
  LResult result = 0;
  ASSERT_TRUE(sendMessage("orin pc SUITE", 4000, 25, -2, &result));
  EXPECT_EQ(result, -8050);
}

TEST_F(WindowTest, HandlerCallsAreSerialisedAndPostsToTheHandleArrive) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> posted{0};
  TopLevelWindow window("Serial", [&](const WindowMessage& m) -> LResult {
    // A value of inside above 1 means two handler calls ran at once.
    if (++inside > 1) ++overlaps;
    std::this_thread::yield();
    if (m.message == 2) ++posted;
    --inside;
    return m.wParam;
  });
  ASSERT_TRUE(window.valid());
  std::vector<std::thread> senders;
  for (WParam t = 0; t < 6; ++t)
    senders.emplace_back([t] {
      for (int i = 0; i < 20; ++i) {
        LResult result = -1;
        EXPECT_TRUE(sendMessage("Serial", 1, t, 0, &result));
        EXPECT_EQ(result, static_cast<LResult>(t));
      }
    });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(postMessage(window.handle(), 2, 0, 0));
  for (auto& sender : senders) sender.join();
  // The posts are handled in order with the sends; one last send comes after them.
  ASSERT_TRUE(sendMessage("Serial", 3, 0, 0));
  EXPECT_EQ(posted, 20);
  EXPECT_EQ(overlaps, 0);
}

TEST_F(WindowTest, HandlerSendingToItsOwnWindowIsAnsweredDirectly) {
  // Message 1 sends message 2 to the same window from inside the handler. Answered directly, the
  // inner send returns 40 and the outer result is 42, where a queued send could not run until this
  // call returned.
  TopLevelWindow window("Self", [](const WindowMessage& m) -> LResult {
    if (m.message == 2) return 40;
    LResult inner = 0;
    return sendMessage("Self", 2, 0, 0, &inner) ? inner + 2 : -1;
  });
  LResult result = 0;
  ASSERT_TRUE(sendMessage("Self", 1, 0, 0, &result));
  EXPECT_EQ(result, 42);
}

TEST_F(WindowTest, SendFromTheOwnerThreadCallsTheOwnerThreadHandler) {
  const auto owner = std::this_thread::get_id();
  // The third argument handles sends from the thread that made the window and returns 1 there;
  // sends from any other thread reach the second handler and get 2.
  TopLevelWindow window(
      "Owned", [](const WindowMessage&) { return LResult{2}; },
      [owner](const WindowMessage&) {
        return LResult{std::this_thread::get_id() == owner ? 1 : -1};
      });
  LResult fromOwner = 0;
  ASSERT_TRUE(sendMessage("Owned", 4024, 0, 0, &fromOwner));
  EXPECT_EQ(fromOwner, 1);
  LResult fromOther = 0;
  std::thread([&] { EXPECT_TRUE(sendMessage("Owned", 4024, 0, 0, &fromOther)); }).join();
  EXPECT_EQ(fromOther, 2);
}

// The windows folder has mode 0700 and its one socket mode 0600; destroying the window removes the
// socket file and the title.
TEST_F(WindowTest, SocketsArePrivateAndGoneWithTheWindow) {
  {
    TopLevelWindow window("Private", [](const WindowMessage&) { return LResult{0}; });
    ASSERT_TRUE(window.valid());
    struct stat info {};
    ASSERT_EQ(stat((runtimeDir() / "windows").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    int sockets = 0;
    for (const auto& name : windowFiles()) {
      if (fs::path(name).extension() != ".sock") continue;
      ++sockets;
      ASSERT_EQ(stat((runtimeDir() / "windows" / name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISSOCK(info.st_mode));
      EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(sockets, 1);
  }
  EXPECT_FALSE(findWindow("Private"));
  EXPECT_TRUE(windowFiles().empty());
}

TEST_F(WindowTest, WorksUnderAHomeLongerThanASocketAddress) {
  // Two 60-character levels put the socket path past the 108 bytes of sun_path on Linux, yet the
  // window still works.
  const fs::path deep = home().path() / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  setenv("ORIN_HOME", deep.c_str(), 1);  // the fixture restores it
  TopLevelWindow window("Deep",
                        [](const WindowMessage& m) { return static_cast<LResult>(m.wParam); });
  ASSERT_TRUE(window.valid());
  LResult result = 0;
  ASSERT_TRUE(sendMessage("Deep", 1, 77, 0, &result));
  EXPECT_EQ(result, 77);
}

TEST_F(WindowTest, UnknownTitleFails) {
  EXPECT_FALSE(findWindow("Nobody"));
  EXPECT_FALSE(sendMessage("Nobody", 4024, 0, 0));
  EXPECT_EQ(lastError(), kErrorInvalidWindowHandle);
  EXPECT_FALSE(postMessage("Nobody", 4024, 0, 0));
  EXPECT_EQ(lastError(), kErrorInvalidWindowHandle);
}

// --- windows of other processes -----------------------------------------------

TEST_F(WindowTest, HungReceiverMakesSendTimeOut) {
  // The child listens under the title Hung and prints a line for each message it handles.
  ChildProcess listener({program("orin-winmsg"), "listen", "Hung"});
  ASSERT_TRUE(waitUntilFound("Hung"));
  ASSERT_TRUE(stopProcess(listener.pid()));
  // With every thread stopped, the 300 ms send gets no answer and fails with Timeout.
  EXPECT_FALSE(sendMessage("Hung", 4025, 0, 0, nullptr, std::chrono::milliseconds(300)));
  EXPECT_EQ(lastError(), kErrorTimeout);
  // A post does not wait for the handler.
  EXPECT_TRUE(postMessage("Hung", 4026, 0, 0));
  kill(listener.pid(), SIGCONT);
  // The send whose sender gave up is dropped, not handled late.
  EXPECT_EQ(listener.readLine(), "4026 0 0");
}

TEST_F(WindowTest, IdlePeersDoNotDelaySendsToTheWindow) {
  TopLevelWindow window("Busy Door", [](const WindowMessage& m) { return LResult(m.message); });
  ASSERT_TRUE(window.valid());
  // Peers that connect and never say anything.
  std::vector<int> idle;
  const fs::path socketDir = runtimeDir() / "windows";
  // Each .sock file gets eight connections that never send anything; the check below requires
  // exactly one such file.
  for (const auto& file : fs::directory_iterator(socketDir)) {
    if (file.path().extension() != ".sock") continue;
    for (int i = 0; i < 8; ++i) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // snprintf cuts the path to the size of sun_path.
      snprintf(address.sun_path, sizeof address.sun_path, "%s", file.path().c_str());
      ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      idle.push_back(fd);
    }
  }
  ASSERT_EQ(idle.size(), 8u);
  // Eight idle peers took eight seconds to time out one after another.
  LResult result = 0;
  // The send must finish within four seconds while all eight peers stay connected and silent.
  std::thread sender(
      [&] { EXPECT_TRUE(sendMessage("Busy Door", 77, 0, 0, &result, std::chrono::seconds(4))); });
  sender.join();
  EXPECT_EQ(result, 77);
  for (int fd : idle) close(fd);
}

TEST_F(WindowTest, SendsWhoseSenderGaveUpAreDroppedNotHandled) {
  std::atomic<int> handled{0};
  std::atomic<bool> release{false};
  // Message 1 holds the handler until release is set, and every call is counted.
  TopLevelWindow window("Slow Door", [&](const WindowMessage& m) {
    ++handled;
    while (m.message == 1 && !release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return LResult(0);
  });
  ASSERT_TRUE(window.valid());
  ASSERT_TRUE(postMessage("Slow Door", 1, 0, 0));  // keeps the handler busy
  ASSERT_TRUE(waitFor([&] { return handled == 1; }));
  auto openDescriptors = [] {
    // Counts the descriptors of this process as entries of /proc/self/fd.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = openDescriptors();
  // Far more senders than the window keeps waiting, each giving up at once.
  std::vector<std::thread> senders;
  // 8 threads × 40 sends give 320 abandoned sends; growth of under 300 descriptors means they are
  // not all kept open.
  for (int t = 0; t < 8; ++t)
    senders.emplace_back([] {
      for (int i = 0; i < 40; ++i)
        sendMessage("Slow Door", 2, 0, 0, nullptr, std::chrono::milliseconds(20));
    });
  for (auto& sender : senders) sender.join();
  EXPECT_LT(openDescriptors() - before, 300) << "abandoned senders keep their descriptors";
  release = true;
  // Only a send that still waits is handled once the handler is free.
  LResult result = -1;
  EXPECT_TRUE(sendMessage("Slow Door", 3, 0, 0, &result, std::chrono::seconds(30)));
  // Two handled calls, the post and the last send, mean that none of the 320 abandoned sends ran.
  EXPECT_EQ(handled, 2);
}

TEST_F(WindowTest, KilledListenerLeavesNothingThatBreaksFindWindow) {
  {
    ChildProcess killed({program("orin-winmsg"), "listen", "Orin PC Suite"});
    ASSERT_TRUE(waitUntilFound("Orin PC Suite"));
    // SIGKILL gives the listener no chance to remove its socket file, which the next check sees.
    kill(killed.pid(), SIGKILL);
    killed.wait();
  }
  EXPECT_FALSE(windowFiles().empty());
  EXPECT_FALSE(findWindow("Orin PC Suite"));
  EXPECT_TRUE(windowFiles().empty());  // cleaned while looking

  // The extra argument sets the reply, so the send returns 9.
  ChildProcess listener({program("orin-winmsg"), "listen", "Orin PC Suite", "9"});
  ASSERT_TRUE(waitUntilFound("Orin PC Suite"));
  LResult result = 0;
  ASSERT_TRUE(sendMessage("Orin PC Suite", 4024, 0, 0, &result));
  EXPECT_EQ(result, 9);
  EXPECT_EQ(listener.readLine(), "4024 0 0");

  // Only the live listener is listed, with its title and pid.
  auto windows = enumWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Orin PC Suite");
  EXPECT_EQ(windows[0].pid, listener.pid());
}

TEST_F(WindowTest, NewestWindowOfATitleInThisProcessIsTheOneFound) {
  // Published within one tick of the file clock, as often as not.
  std::vector<std::unique_ptr<TopLevelWindow>> windows;
  // Each send must reach the window made just before it and return its i, not an older twin's
  // value.
  for (LResult i = 0; i < 5; ++i) {
    windows.push_back(
        std::make_unique<TopLevelWindow>("Twin", [i](const WindowMessage&) { return i; }));
    LResult result = -1;
    ASSERT_TRUE(sendMessage("Twin", 5, 0, 0, &result));
    EXPECT_EQ(result, i);
  }
}

TEST_F(WindowTest, NewestWindowOfATitleIsTheOneFound) {
  TopLevelWindow older("Twin", [](const WindowMessage&) { return LResult{1}; });
  // The child's window is newer than the in-process one, so it answers with 2; once the child
  // stops, the older window answers with 1.
  ChildProcess newer({program("orin-winmsg"), "listen", "Twin", "2"});
  // Both windows are listed before the send, so the child has registered its window.
  ASSERT_TRUE(waitFor([] { return enumWindows().size() >= 2; }));
  LResult result = 0;
  ASSERT_TRUE(sendMessage("Twin", 5, 0, 0, &result));
  EXPECT_EQ(result, 2);
  newer.stop();
  ASSERT_TRUE(sendMessage("Twin", 5, 0, 0, &result));
  EXPECT_EQ(result, 1);
}

}  // namespace
