// What the platform refuses from another local user: an unsafe runtime
// folder, files planted in it, links and FIFOs in place of shared files, and
// locks held by someone else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "orin/platform/devices.h"
#include "orin/platform/errors.h"
#include "orin/platform/mutex.h"
#include "orin/platform/paths.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "orin/platform/window.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::readFile;
using orin::test::writeFile;

namespace {

// Device class passed to presentDeviceInterfaces when listing ports.
constexpr const char* kPortsClass = "{4D36E978-E325-11CE-BFC1-08002BE10318}";

// Returns the user id of the nobody account, or a fixed fallback id when there is no such entry;
// chown to it stands for another user owning a file.
uid_t nobody() {
  const passwd* entry = getpwnam("nobody");
  return entry ? entry->pw_uid : 65534;
}

// Runs call on a thread; when it has not returned within the limit, release()
// is called to unblock it and the test fails.
void expectReturnsWithin(std::chrono::seconds limit, const std::function<void()>& call,
                         const std::function<void()>& release) {
  // The packaged task makes the future ready when call returns. On a time-out, release must
  // unblock call, or the join below would wait forever.
  std::packaged_task<void()> task(call);
  auto done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "still blocked after " << limit.count() << " s";
    release();
  }
  runner.join();
}

class TrustTest : public orin::test::HomeTest {
 protected:
  fs::path runtime() const { return home().path() / "run"; }
};

// --- the runtime folder -------------------------------------------------

struct UnsafeFolder {
  // what labels the trace, make builds the unsafe state, reason is text the debug log must
  // contain, and needsRoot marks cases whose chown only root may do.
  const char* what;
  std::function<void(const fs::path& runtime, const fs::path& home)> make;
  const char* reason;
  bool needsRoot = false;
};

// Each unsafe state must make every user of the runtime folder refuse: the folder lookup itself,
// named mutexes, windows, virtual devices and device listing.
TEST_F(TrustTest, AnUnsafeRuntimeFolderIsRefusedWithItsReason) {
  const UnsafeFolder cases[] = {
      {"open to all",
       [](const fs::path& run, const fs::path&) {
         fs::create_directory(run);
         chmod(run.c_str(), 0777);
       },
       "mode 0777"},
      {"a link to a private folder",
       [](const fs::path& run, const fs::path& home) {
         fs::create_directory(home / "elsewhere");
         chmod((home / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(home / "elsewhere", run);
       },
       "symbolic link"},
      {"a file", [](const fs::path& run, const fs::path&) { writeFile(run, "x"); }, "not a folder"},
      {"someone else's",
       [](const fs::path& run, const fs::path&) {
         fs::create_directory(run);
         chmod(run.c_str(), 0700);
         ASSERT_EQ(chown(run.c_str(), nobody(), nobody()), 0);
       },
       "belongs to user", true},
  };
  for (const auto& unsafe : cases) {
    SCOPED_TRACE(unsafe.what);
    if (unsafe.needsRoot && geteuid() != 0) continue;
    std::error_code ignored;
    // Leftovers of the previous case are removed; the error_code overload does not throw when
    // nothing is there.
    fs::remove_all(runtime(), ignored);
    fs::remove_all(home().path() / "elsewhere", ignored);
    unsafe.make(runtime(), home().path());

    EXPECT_FALSE(privateRuntimeDir());
    EXPECT_EQ(lastError(), kErrorAccessDenied);
    ErrorCode error = kErrorSuccess;
    auto mutex = NamedMutex::create("Trust", error);
    EXPECT_EQ(error, kErrorAccessDenied);
    // On refusal, create still returns a mutex, but one that is not owned.
    EXPECT_FALSE(mutex->owned());
    TopLevelWindow window("Trust", [](const WindowMessage&) { return LResult{0}; });
    EXPECT_FALSE(window.valid());
    EXPECT_FALSE(plugVirtualDevice({DeviceRole::SerialPort, "/dev/null", "Fake", "Fake", ""}));
    std::vector<DeviceInterface> ports;
    EXPECT_NE(presentDeviceInterfaces(kPortsClass, ports), kErrorSuccess);
    // Nothing was put into it, and the user is told which folder and why.
    EXPECT_FALSE(fs::exists(runtime() / "mutex"));
    EXPECT_FALSE(fs::exists(home().path() / "elsewhere" / "mutex"));
    const std::string log = debugLog();
    EXPECT_NE(log.find(runtime().string()), std::string::npos) << log;
    EXPECT_NE(log.find(unsafe.reason), std::string::npos) << log;
    // A link or a file needs nothing more. A folder is given back to the user with mode 0700
    // before the next case removes it.
    if (fs::is_symlink(runtime()) || fs::is_regular_file(runtime())) continue;
    chmod(runtime().c_str(), 0700);
    ASSERT_EQ(chown(runtime().c_str(), geteuid(), getegid()), 0);
  }
  // The same folder made safe again is used.
  std::error_code ignored;
  // With the folder gone, privateRuntimeDir creates it anew with exactly mode 0700; the 07777 mask
  // also catches set-id and sticky bits.
  fs::remove_all(runtime(), ignored);
  ASSERT_TRUE(privateRuntimeDir());
  struct stat info {};
  ASSERT_EQ(lstat(runtime().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(TrustTest, WithoutAHomeTheFolderIsMadeInTheUsersRuntimeFolder) {
  const fs::path xdg = home().path() / "xdg";
  fs::create_directory(xdg);
  // ORIN_HOME is saved, and both variables are restored right after the call, before any assertion
  // can end the test.
  const std::string orinHome = getenv("ORIN_HOME");
  unsetenv("ORIN_HOME");
  setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  auto dir = privateRuntimeDir();
  unsetenv("XDG_RUNTIME_DIR");
  setenv("ORIN_HOME", orinHome.c_str(), 1);
  ASSERT_TRUE(dir);
  // Without ORIN_HOME, the folder is orin-pc-suite2 under XDG_RUNTIME_DIR.
  EXPECT_EQ(*dir, xdg / "orin-pc-suite2");
  struct stat info {};
  ASSERT_EQ(lstat(dir->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// Acting as another user needs root; chown to nobody marks each planted file.
TEST_F(TrustTest, PlantedStateFilesInTheRuntimeFolderAreIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string comName;
  auto id = plugVirtualDevice({DeviceRole::SerialPort, "/dev/null", "Mine", "Mine", ""}, &comName);
  ASSERT_TRUE(id);
  // True when any present port interface has a friendly name beginning with name.
  auto named = [&](const char* name) {
    std::vector<DeviceInterface> ports;
    EXPECT_EQ(presentDeviceInterfaces(kPortsClass, ports), kErrorSuccess);
    for (const auto& port : ports)
      if (port.friendlyName && port.friendlyName->starts_with(name)) return true;
    return false;
  };
  EXPECT_TRUE(named("Mine"));
  // The same declaration, as if another user had written it: not a device.
  const fs::path declaration = runtime() / "devices" / (*id + ".device");
  // lchown changes the declaration file itself; once it is owned by nobody, the device is no
  // longer listed.
  ASSERT_EQ(lchown(declaration.c_str(), nobody(), nobody()), 0);
  EXPECT_FALSE(named("Mine"));

  // A declaration that is a link to one elsewhere is not read either.
  auto second = plugVirtualDevice({DeviceRole::SerialPort, "/dev/zero", "Linked", "", ""});
  ASSERT_TRUE(second);
  const fs::path linked = runtime() / "devices" / (*second + ".device");
  // The declaration is moved out and linked back, so its content is unchanged but it is reached
  // through a link.
  fs::rename(linked, home().path() / "outside.device");
  fs::create_symlink(home().path() / "outside.device", linked);
  EXPECT_FALSE(named("Linked"));

  // A mutex lock that someone else made is not taken over.
  ErrorCode error = kErrorSuccess;
  // Creating the mutex and releasing it at once leaves its lock file on disk, as the next check
  // requires.
  NamedMutex::create("Planted", error).reset();
  const fs::path lock = runtime() / "mutex" / "Planted.lock";
  ASSERT_TRUE(fs::exists(lock));
  ASSERT_EQ(chown(lock.c_str(), nobody(), nobody()), 0);
  auto mutex = NamedMutex::create("Planted", error);
  EXPECT_FALSE(mutex->owned());
  EXPECT_EQ(error, kErrorAccessDenied);
}

// --- shared files -------------------------------------------------------

TEST_F(TrustTest, TheProfileWriterRefusesALinkSomeoneElseOwns) {
  // The shared folder is world-writable and sticky. A link the user owns is written through and
  // stays a link. A link owned by nobody is refused with AccessDenied, reads as absent and leaves
  // its target untouched.
  const fs::path privateFile = home().path() / "private.ini";
  writeFile(privateFile, "[S]\nK=mine\n");
  const fs::path shared = home().path() / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);

  // The user's own link is written through to its target.
  const fs::path own = shared / "own.ini";
  fs::create_symlink(privateFile, own);
  EXPECT_TRUE(profile::writeString(own.string(), "S", "K", "through"));
  EXPECT_TRUE(fs::is_symlink(own));
  EXPECT_EQ(profile::readString(privateFile.string(), "S", "K"), "through");

  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const fs::path planted = shared / "planted.ini";
  fs::create_symlink(privateFile, planted);
  ASSERT_EQ(lchown(planted.c_str(), nobody(), nobody()), 0);
  EXPECT_FALSE(profile::writeString(planted.string(), "S", "K", "overwritten"));
  EXPECT_EQ(lastError(), kErrorAccessDenied);
  EXPECT_EQ(profile::readString(planted.string(), "S", "K"), std::nullopt);
  // The target still holds the value written through the user's own link.
  EXPECT_EQ(readFile(privateFile), "[S]\nK=through\n");
}

// Opening a FIFO to read blocks until a writer appears, yet both profile calls and the hive read
// must return within the limit.
TEST_F(TrustTest, AFifoInPlaceOfAProfileOrHiveDoesNotHangTheReader) {
  const fs::path fifo = home().path() / "Conninfo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path hive = registryDir() / "HKLM.reg";
  ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0);
  // Opening each FIFO to write with O_NONBLOCK succeeds only when a reader is waiting, and closing
  // it then gives that reader end of file.
  auto release = [&] {
    for (const fs::path& file : {fifo, hive}) close(open(file.c_str(), O_WRONLY | O_NONBLOCK));
  };
  expectReturnsWithin(
      std::chrono::seconds(20),
      [&] {
        EXPECT_EQ(profile::readString(fifo.string(), "S", "K", "default"), "default");
        EXPECT_FALSE(profile::writeString(fifo.string(), "S", "K", "v"));
        EXPECT_EQ(registry::readString(Hive::LocalMachine, "SOFTWARE", "X"), std::nullopt);
      },
      release);
}

// writeString creates a lock file beside the profile, open to the user alone. A lock held through
// another descriptor makes the writer give up with Timeout, keep the old value and name the lock
// in the debug log.
TEST_F(TrustTest, LocksArePrivateAndAHeldLockTimesOut) {
  const fs::path file = home().path() / "Conninfo.ini";
  ASSERT_TRUE(profile::writeString(file.string(), "S", "K", "1"));
  const fs::path lock = home().path() / ".Conninfo.ini.lock";
  struct stat info {};
  ASSERT_EQ(lstat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Another holder that never lets go: the writer reports a time-out.
  int holder = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  // The separate open gives a separate open file description, so this flock conflicts with the
  // writer's; read access is enough for flock.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // The release step unlocks only when the writer is still blocked after 60 seconds.
  expectReturnsWithin(
      std::chrono::seconds(60),
      [&] {
        EXPECT_FALSE(profile::writeString(file.string(), "S", "K", "2"));
        EXPECT_EQ(lastError(), kErrorTimeout);
      },
      [&] { flock(holder, LOCK_UN); });
  close(holder);
  EXPECT_EQ(profile::readString(file.string(), "S", "K"), "1");
  EXPECT_NE(debugLog().find(lock.string()), std::string::npos);

  // A lock file planted as a link is not followed.
  fs::remove(lock);
  // With the lock replaced by a link to a missing file, the write fails and the link is not
  // followed to create the target.
  const fs::path target = home().path() / "target";
  fs::create_symlink(target, lock);
  EXPECT_FALSE(profile::writeString(file.string(), "S", "K", "3"));
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
