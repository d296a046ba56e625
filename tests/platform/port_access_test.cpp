// Why a port cannot be opened, as another user sees it: a port of a group
// the user is not in, and a port held by a root process named ModemManager
// whose descriptors the user cannot see.
#include "orin/platform/port_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "test_home.h"
#include "test_pty.h"

namespace orin::test {
namespace {

using platform::PortAccessDiagnosis;
using Reason = PortAccessDiagnosis::Reason;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The diagnosis made by a child process running as nobody: "REASON GROUP".
std::string diagnoseAsNobody(const std::string& device) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(2);
    const PortAccessDiagnosis d = platform::diagnosePortAccess(device);
    const std::string line = std::to_string(static_cast<int>(d.reason)) + " " + d.group;
    (void)!write(out[1], line.data(), line.size());
    _exit(0);
  }
  close(out[1]);
  std::string line;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return line;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string expected(Reason reason, const std::string& group = {}) {
  return std::to_string(static_cast<int>(reason)) + " " + group;
}

class PortAccessTest : public HomeTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  }
};

TEST_F(PortAccessTest, APortOfAGroupTheUserIsNotInIsNotPermittedAndNamesTheGroup) {
  Pty port;
  const group* dialout = getgrnam("dialout");
  const gid_t gid = dialout ? dialout->gr_gid : 20;
  ASSERT_EQ(chown(port.path().c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(port.path().c_str(), 0660), 0);
  EXPECT_EQ(diagnoseAsNobody(port.path()),
            expected(Reason::NotPermitted, dialout ? "dialout" : std::to_string(gid)));
}

TEST_F(PortAccessTest, AHiddenHolderIsModemManagerWhenThatServiceRuns) {
  Pty port;
  ASSERT_EQ(chmod(port.path().c_str(), 0666), 0);
  // Nothing holds the port and no ModemManager runs: no cause is known.
  EXPECT_EQ(diagnoseAsNobody(port.path()), expected(Reason::Unknown));

  // A root process named ModemManager holds the port open; another user
  // cannot see its descriptors, only its name.
  const auto service = home().path() / "ModemManager";
  std::filesystem::copy_file("/bin/sleep", service);
  ChildProcess holder(
      {"/bin/sh", "-c", "exec 3<>" + port.path() + "; exec " + service.string() + " 60"});
  ASSERT_TRUE(waitUntil([] { return platform::modemManagerRunning(); }));
  EXPECT_EQ(diagnoseAsNobody(port.path()), expected(Reason::HeldByModemManager));

  // The user who can see the holder gets it named.
  ASSERT_TRUE(waitUntil(
      [&] { return platform::diagnosePortAccess(port.path()).reason == Reason::HeldByProcesses; }));
  const PortAccessDiagnosis seen = platform::diagnosePortAccess(port.path());
  ASSERT_EQ(seen.holders.size(), 1u);
  EXPECT_EQ(std::filesystem::path(seen.holders[0].second).filename(), "ModemManager");
}

TEST_F(PortAccessTest, AMissingPortIsMissing) {
  EXPECT_EQ(platform::diagnosePortAccess((home().path() / "ttyGone").string()).reason,
            Reason::Missing);
}

}  // namespace
}  // namespace orin::test
