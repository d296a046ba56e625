// The launcher program under a storm of device changes: the virtual phone
// plugged in and pulled out hundreds of times while the launcher checks it
// through LinkCore at every change and this process calls LinkCore's checks
// too. Afterwards the launcher still shows the phone, and its descriptors,
// threads, memory and the runtime folder's lock files are as they were after
// the warm-up.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "LinkCore.h"
#include "launcher_fixture.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "orin/platform/window.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using orin::test::ChildProcess;

constexpr int kWarmUpCycles = 20;
// Every so many cycles this process checks the phone through LinkCore as
// well (which sends the launcher its connection messages) ...
constexpr int kCheckHereEvery = 5;
// ... and the phone is killed instead of stopped.
constexpr int kKillEvery = 10;
constexpr const char* kLauncherTitle = "Orin PC Suite";
constexpr uint32_t kDisconnected = 4024;
constexpr uint32_t kConnectedUsb = 4025;
// Generous: the machine is shared, and the sanitizer build is slow.
constexpr auto kDeadline = std::chrono::seconds(60);

// ORIN_PLUG_CYCLES, else the build's default (fewer under the sanitizers).
int plugCycles() {
  const char* text = getenv("ORIN_PLUG_CYCLES");
  const int cycles = text ? atoi(text) : ORIN_PLUG_CYCLES_DEFAULT;
  return cycles > kWarmUpCycles ? cycles : kWarmUpCycles + 1;
}

size_t entriesIn(const fs::path& folder) {
  size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

// What the launcher process holds, from /proc.
struct Held {
  size_t fds = 0;
  size_t threads = 0;
  long rssKb = 0;
};

Held heldBy(pid_t pid) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  Held held{entriesIn(proc / "fd"), entriesIn(proc / "task"), 0};
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) held.rssKb = atol(line.c_str() + 6);
  return held;
}

// Every file below the runtime folder (sockets, mutex and COM-number locks,
// device declarations), as paths relative to it.
std::set<std::string> runtimeFiles() {
  std::set<std::string> files;
  const fs::path root = orin::platform::runtimeDir();
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

// The debug log read as it grows: the launcher's "[HUBMATE] " lines.
class LauncherLog {
 public:
  explicit LauncherLog(std::string path) : path_(std::move(path)) {}

  // The next launcher line that contains `text`; nullopt when none comes
  // before the deadline.
  std::optional<std::string> waitFor(const std::string& text) {
    const auto end = Clock::now() + kDeadline;
    for (;;) {
      while (!lines_.empty()) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (line.find(text) != std::string::npos) return line;
      }
      if (!readMore()) {
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }

  // The result of the launcher's next device check: the first whose result
  // is (or is not) a usable connection. Results of the other kind come from
  // the rest of the previous burst of changes and are passed over.
  std::optional<int> waitForCheck(bool usable) {
    while (auto line = waitFor("Conn_DivisionDevice : ")) {
      const int result = atoi(line->c_str() + line->rfind(' ') + 1);
      if ((result == ATCM_RETURN_SUCCESS || result == ATCM_RETURN_USEDSUB) == usable) return result;
    }
    return std::nullopt;
  }

  // How many launcher lines so far were exactly `line`.
  int countOf(const std::string& line) {
    while (readMore()) {
    }
    return seen_[line];
  }

  // Waits until `count` launcher lines so far were exactly `line`.
  bool waitForCount(const std::string& line, int count) {
    const auto end = Clock::now() + kDeadline;
    while (seen_[line] < count && Clock::now() < end)
      if (!readMore()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return seen_[line] >= count;
  }

 private:
  bool readMore() {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t n = pread(fd, buffer, sizeof buffer, offset_);
    close(fd);
    if (n <= 0) return false;
    offset_ += n;
    pending_.append(buffer, static_cast<size_t>(n));
    for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (line.rfind(kLauncherTag, 0) != 0) continue;
      line.erase(0, sizeof kLauncherTag - 1);
      ++seen_[line];
      lines_.push_back(std::move(line));
    }
    return true;
  }

  static constexpr char kLauncherTag[] = "[HUBMATE] ";
  std::string path_;
  off_t offset_ = 0;
  std::string pending_;
  std::deque<std::string> lines_;
  std::map<std::string, int> seen_;
};

class PlugStormTest : public orin::test::LauncherTest {
 protected:
  PlugStormTest() : log_(home().file("debug.log")) {
    std::filesystem::create_symlink(fs::path(orin::test::binDir()) / "locale", base_ / "locale");
  }

  // The real launcher program, from the suite folder, in tray mode (no
  // check until the first device change), with its window up and its
  // device monitor (the last thing it sets up) watching.
  void startLauncher() {
    launcher_ = runCopy(orin::test::program("Hubmate"), base_ / "Hubmate", {"/tray"});
    const auto end = Clock::now() + kDeadline;
    while (!(orin::platform::findWindow(kLauncherTitle) && watchesDevices()) && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(orin::platform::findWindow(kLauncherTitle));
    ASSERT_TRUE(watchesDevices());
  }
  bool watchesDevices() const {
    std::error_code ec;
    for (const auto& fd :
         fs::directory_iterator("/proc/" + std::to_string(launcher_->pid()) + "/fd", ec))
      if (fs::read_symlink(fd.path(), ec) == "anon_inode:inotify") return true;
    return false;
  }

  // The phone on USB; its modem port (the recorded one) in *port, that
  // port's device in *device.
  std::unique_ptr<ChildProcess> plugIn(std::string* port, std::string* device = nullptr) {
    auto phone = std::make_unique<ChildProcess>(
        std::vector<std::string>{orin::test::program("orin-virtual-phone"), "--link", "usb"});
    auto line = phone->readLine(kDeadline);
    EXPECT_TRUE(line) << "the virtual phone did not plug in";
    if (!line) return phone;
    std::istringstream words(*line);
    std::string path;
    words >> *port >> path;
    if (device) *device = path;
    return phone;
  }

  // LinkCore's checks from this process, loaded for each call as the
  // programs load it.
  static orin::platform::ScopedLibrary linkCore() {
    return orin::platform::ScopedLibrary(orin::test::binDir() + "/LinkCore.dll");
  }
  // The port may be held for a moment by the launcher's own check: asked
  // again until the phone answers.
  static int isEnableConnected() {
    int result = 0;
    for (const auto end = Clock::now() + kDeadline;
         result != ATCM_RETURN_SUCCESS && Clock::now() < end;) {
      ConnCommData record{};
      result = linkCore().bind<PFN_Conn_RecordArg>("Conn_IsEnableConnected")(&record);
      if (result != ATCM_RETURN_SUCCESS) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
  }
  static int divisionDevice() { return linkCore().bind<PFN_Conn_NoArgs>("Conn_DivisionDevice")(); }

  // Waits (with a deadline) until the launcher holds no more descriptors
  // and threads than `limit`: connections of the last senders close a
  // moment after they end.
  Held settledAt(const Held& limit) {
    Held now = heldBy(launcher_->pid());
    for (const auto end = Clock::now() + std::chrono::seconds(20);
         (now.fds > limit.fds || now.threads > limit.threads) && Clock::now() < end;
         now = heldBy(launcher_->pid()))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return now;
  }

  void TearDown() override {
    if (HasFailure()) {
      const std::string text = debugLog();
      std::printf("debug log (end):\n%s\n",
                  text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str());
    }
  }

  LauncherLog log_;
  std::unique_ptr<ChildProcess> launcher_;
};

TEST_F(PlugStormTest, LauncherFollowsHundredsOfPlugsWithoutLeaks) {
  const int cycles = plugCycles();
  std::string recorded;
  {
    // The connection as the wizard records it, for the port the phone gets.
    auto phone = plugIn(&recorded);
    ASSERT_FALSE(recorded.empty());
    registerPhone(recorded);
  }
  startLauncher();
  if (HasFatalFailure()) return;

  Held warm;
  std::set<std::string> warmFiles;
  int answered = 0;  // connect messages LinkCore sent from this process
  const auto start = Clock::now();
  auto warmEnd = start;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    std::string port, device;
    auto phone = plugIn(&port, &device);
    ASSERT_EQ(port, recorded) << "a phone plugged in again gets its COM name back";
    ASSERT_TRUE(log_.waitForCheck(true)) << "arrival not checked";
    const bool checkHere = cycle % kCheckHereEvery == 0;
    if (checkHere) {
      ASSERT_EQ(isEnableConnected(), ATCM_RETURN_SUCCESS);
      ++answered;
    }

    // Now and then pulled out too fast to clean up after itself.
    if (cycle % kKillEvery == 0) {
      kill(phone->pid(), SIGKILL);
      phone->wait(kDeadline);
    } else {
      ASSERT_EQ(phone->stop(kDeadline), 0);
    }
    phone.reset();
    ASSERT_TRUE(log_.waitForCheck(false)) << "removal not checked";
    EXPECT_FALSE(orin::platform::registry::readString(orin::platform::Hive::LocalMachine,
                                                      orin::platform::kSerialCommKey, device))
        << "the port of a phone that is gone keeps its COM name";
    if (checkHere) {
      ASSERT_EQ(divisionDevice(), ATCM_RETURN_PORTFAIL);
    }

    if (cycle == kWarmUpCycles) {
      warm = settledAt(heldBy(launcher_->pid()));
      warmFiles = runtimeFiles();
      warmEnd = Clock::now();
    }
  }
  const auto secondsSince = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  const double total = secondsSince(start), afterWarmUp = secondsSince(warmEnd);

  // Every message LinkCore sent from here reached the launcher's handler.
  EXPECT_TRUE(log_.waitForCount("OnBtnChangeUSBWizard", answered));

  const Held end = settledAt(warm);
  std::printf(
      "%d cycles in %.1f s (%d after warm-up in %.1f s); descriptors %zu -> %zu, "
      "threads %zu -> %zu, RSS %ld kB -> %ld kB\n",
      cycles, total, cycles - kWarmUpCycles, afterWarmUp, warm.fds, end.fds, warm.threads,
      end.threads, warm.rssKb, end.rssKb);
  RecordProperty("cycles", cycles);
  EXPECT_EQ(end.fds, warm.fds);
  EXPECT_EQ(end.threads, warm.threads);
  EXPECT_EQ(runtimeFiles(), warmFiles);
  EXPECT_TRUE(fs::is_empty(orin::platform::runtimeDir() / "devices"));
#if !ORIN_SANITIZED
  // Under AddressSanitizer freed memory waits in a quarantine, so the
  // resident size says nothing there.
  EXPECT_LT(end.rssKb, warm.rssKb + warm.rssKb / 20) << "memory grew by 5 % or more";
#endif

  // Plugged in once more, the phone is shown as ready on USB: the
  // disconnect message reports the state it leaves, the connect message
  // restores it.
  std::string port;
  auto phone = plugIn(&port);
  ASSERT_TRUE(log_.waitForCheck(true));
  const std::string leftReady = "OnChangeDcon : m_nUIStatus 2 -> 1";
  const int before = log_.countOf(leftReady);
  ASSERT_TRUE(orin::platform::sendMessage(kLauncherTitle, kDisconnected, 0, 0, nullptr, kDeadline));
  EXPECT_EQ(log_.countOf(leftReady), before + 1);
  ASSERT_TRUE(orin::platform::sendMessage(kLauncherTitle, kConnectedUsb, 0, 0, nullptr, kDeadline));
  EXPECT_EQ(log_.countOf("OnBtnChangeUSBWizard"), answered + 1);
  EXPECT_EQ(config("PROG_SETTING", "MODEL"), "TAVO M100");
  EXPECT_EQ(orin::platform::profile::readString(connInfo(), "SECUINFO", "CONN_START"), "0");
  EXPECT_TRUE(launcher_->running());
}

}  // namespace
