/*
 * Tests NamedMutex, a lock named across processes, using a helper program built beside the test
 * that takes the mutex, prints one status line and holds it until stopped. The test process and
 * helper processes compete for the same name. A creator that finds the name taken gets
 * kErrorAlreadyExists and an object whose owned() is false. A killed holder releases the name, and
 * distinct names never share a lock file in the private runtime folder.
 */
#include "orin/platform/mutex.h"

#include <signal.h>
#include <sys/stat.h>

#include "child_process.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "test_home.h"

using namespace orin::platform;
using orin::test::ChildProcess;

namespace {

class MutexTest : public orin::test::HomeTest {};

constexpr const char* kName = "Vibo_F4FF5B01_0737_44FC_B1B3_0EAD5E312B98";

// Built beside this test program.
const std::string kHolder = programDir() + "/orin-mutex-holder";

TEST_F(MutexTest, SecondProcessGetsAlreadyExistsWhileTheHolderLives) {
  ChildProcess holder({kHolder, kName});
  // The holder prints "0" once it owns the name. A second helper prints "183" and exits with 1
  // while the name is taken.
  ASSERT_EQ(holder.readLine(), "0");

  ChildProcess second({kHolder, kName});
  EXPECT_EQ(second.readLine(), "183");
  EXPECT_EQ(second.wait(), 1);

  ErrorCode error = kErrorSuccess;
  auto mutex = NamedMutex::create(kName, error);
  EXPECT_EQ(error, kErrorAlreadyExists);
  // create still returns an object when the name is taken; only owned() tells the caller that it
  // lost.
  EXPECT_FALSE(mutex->owned());
  EXPECT_TRUE(NamedMutex::exists(kName));

  holder.stop();
  // Once the holder is stopped, the name no longer exists.
  EXPECT_FALSE(NamedMutex::exists(kName));
}

TEST_F(MutexTest, KilledHolderNeverBlocksTheNextStart) {
  ChildProcess holder({kHolder, kName});
  ASSERT_EQ(holder.readLine(), "0");
  // SIGKILL gives the holder no chance to clean up, yet the next create must still succeed.
  kill(holder.pid(), SIGKILL);
  holder.wait();

  ErrorCode error = kErrorAlreadyExists;
  auto mutex = NamedMutex::create(kName, error);
  EXPECT_EQ(error, kErrorSuccess);
  EXPECT_TRUE(mutex->owned());
}

TEST_F(MutexTest, NamesKeepCaseAndNeverShareALockFile) {
  // These names differ only in case, in a slash versus its escaped form, in a backslash, or in the
  // last of 301 characters; ".." is also included. If any two shared a lock file, the later create
  // would report kErrorAlreadyExists.
  const std::string names[] = {"{7299131D_D402_4ACE_8A26_855B613E3683}",
                               "SYNCORAM",
                               "syncoram",
                               "a/b",
                               "a%2Fb",
                               "a\\b",
                               "..",
                               std::string(300, 'x'),
                               std::string(300, 'x') + "y"};
  std::vector<std::unique_ptr<NamedMutex>> held;
  for (const auto& name : names) {
    ErrorCode error = kErrorGenFailure;
    held.push_back(NamedMutex::create(name, error));
    EXPECT_EQ(error, kErrorSuccess) << name;
    EXPECT_TRUE(held.back()->owned()) << name;
  }
  // A second creation in the same process finds the name taken, as on Windows.
  ErrorCode error = kErrorSuccess;
  EXPECT_FALSE(NamedMutex::create("SYNCORAM", error)->owned());
  EXPECT_EQ(error, kErrorAlreadyExists);

  // Destroying every held mutex frees the names, and the lock folder under runtimeDir() must be
  // private (0700).
  held.clear();
  EXPECT_FALSE(NamedMutex::exists("SYNCORAM"));
  struct stat info {};
  ASSERT_EQ(stat((runtimeDir() / "mutex").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MutexTest, UnusedNameDoesNotExist) { EXPECT_FALSE(NamedMutex::exists("MUTEX_Contents")); }

}  // namespace
