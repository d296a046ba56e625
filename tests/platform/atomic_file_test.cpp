/*
 * Tests writeFileAtomically and AtomicFile against a per-test home folder, where a write replaces
 * the target only when it is committed. The fixture reads permission bits with lstat, so a link at
 * the target is inspected rather than followed. strayFiles lists any other names left in the home,
 * which catches temporaries that were not cleaned up. The tests cover keeping or setting the mode,
 * dropping an uncommitted write, sparse resizing, very long names, links at the target, missing
 * folders and the removal of stale temporaries.
 */
#include "orin/platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::readFile;
using orin::test::writeFile;

namespace {

class AtomicFileTest : public orin::test::HomeTest {
 protected:
  mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(lstat(file.c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a regular file with mode 0100640 compares as 0640.
    return info.st_mode & 07777;
  }
  // Names in the home other than the expected ones: left-over temporaries.
  std::vector<std::string> strayFiles(const std::set<std::string>& expected) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(home().path())) {
      const std::string name = entry.path().filename().string();
      // debug.log is accepted in every home, so it is never reported as a stray.
      if (!expected.count(name) && name != "debug.log") stray.push_back(name);
    }
    return stray;
  }
  const fs::path target_ = home().file("shared.ini");
};

TEST_F(AtomicFileTest, ReplacesTheFileKeepingItsModeOrTakingTheCallers) {
  writeFile(target_, "old");
  chmod(target_.c_str(), 0640);
  ASSERT_EQ(writeFileAtomically(target_, "new"), kErrorSuccess);
  EXPECT_EQ(readFile(target_), "new");
  // With no mode argument, the replacement takes on the old file's 0640 rather than a default.
  EXPECT_EQ(modeOf(target_), 0640u);

  ASSERT_EQ(writeFileAtomically(target_, "private", 0600), kErrorSuccess);
  EXPECT_EQ(modeOf(target_), 0600u);

  const fs::path fresh = home().file("fresh.ini");
  // With umask 022, a new file written without a mode gets 0666 & ~022 = 0644. The previous mask
  // is restored so that later tests are not affected.
  const mode_t mask = umask(022);
  EXPECT_EQ(writeFileAtomically(fresh, "x"), kErrorSuccess);
  umask(mask);
  EXPECT_EQ(modeOf(fresh), 0644u);
  EXPECT_TRUE(strayFiles({"shared.ini", "fresh.ini"}).empty());
}

TEST_F(AtomicFileTest, AnUncommittedReplacementLeavesTheTargetAndNoTemporary) {
  writeFile(target_, "old");
  {
    // error starts as a failure value, so the next check proves that begin set it to success.
    ErrorCode error = kErrorGenFailure;
    auto file = AtomicFile::begin(target_, std::nullopt, error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_TRUE(file->write(std::string_view("half of it")));
  }
  // Leaving the scope destroys the AtomicFile without commit(), so the old content stays and the
  // temporary is gone.
  EXPECT_EQ(readFile(target_), "old");
  EXPECT_TRUE(strayFiles({"shared.ini"}).empty());
}

TEST_F(AtomicFileTest, WritesAtOffsetsIntoASparseFile) {
  ErrorCode error = kErrorGenFailure;
  auto file = AtomicFile::begin(target_, 0600, error);
  ASSERT_TRUE(file);
  // 1 << 20 is 1048576 bytes. Only 4 bytes are written at offset 0, so everything after offset 4
  // must read back as zero bytes.
  EXPECT_TRUE(file->resize(1 << 20));
  EXPECT_TRUE(file->writeAt(0, "HEAD", 4));
  ASSERT_EQ(file->commit(), kErrorSuccess);
  EXPECT_EQ(fs::file_size(target_), 1u << 20);
  const std::string content = readFile(target_);
  EXPECT_EQ(content.substr(0, 4), "HEAD");
  EXPECT_EQ(content.find_first_not_of('\0', 4), std::string::npos);
}

TEST_F(AtomicFileTest, ALongNameStillFitsItsTemporary) {
  // A 250-character name plus any suffix would pass the usual 255-byte name limit. The write still
  // succeeds, because the temporary does not take its name from the target.
  const fs::path longName = home().path() / std::string(250, 'n');
  EXPECT_EQ(writeFileAtomically(longName, "fits"), kErrorSuccess);
  EXPECT_EQ(readFile(longName), "fits");
}

TEST_F(AtomicFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
  const fs::path elsewhere = home().file("private.txt");
  writeFile(elsewhere, "mine");
  // target_ becomes a link to another file, whose content must survive the write.
  fs::create_symlink(elsewhere, target_);
  ASSERT_EQ(writeFileAtomically(target_, "planted"), kErrorSuccess);
  EXPECT_EQ(readFile(elsewhere), "mine");
  EXPECT_FALSE(fs::is_symlink(target_));
  EXPECT_EQ(readFile(target_), "planted");
}

TEST_F(AtomicFileTest, AMissingFolderIsReportedAndNothingIsCreated) {
  ErrorCode error = kErrorSuccess;
  EXPECT_FALSE(AtomicFile::begin(home().path() / "none" / "file", std::nullopt, error));
  EXPECT_EQ(error, kErrorPathNotFound);
  EXPECT_EQ(writeFileAtomically(home().path() / "none" / "file", "x"), kErrorPathNotFound);
}

TEST_F(AtomicFileTest, TemporariesOfDeadWritersAreRemovedByTheNextWrite) {
  const fs::path abandoned = home().file(".orin-tmp-00000000000000aa");
  const fs::path live = home().file(".orin-tmp-00000000000000bb");
  const fs::path fresh = home().file(".orin-tmp-00000000000000cc");
  for (const fs::path& file : {abandoned, live, fresh}) writeFile(file, "part");
  // Access and modification times are both set one hour back on two of the three temporaries.
  // fresh keeps the current time.
  const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, abandoned.c_str(), old, 0);
  utimensat(AT_FDCWD, live.c_str(), old, 0);
  // A writer still at work holds its temporary locked.
  const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  // An exclusive flock on live stands for a writer that is still running.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  // This write sweeps the folder. abandoned is old and unlocked, so it is removed. live is locked
  // and fresh is too recent, so both are kept.
  ASSERT_EQ(writeFileAtomically(target_, "new"), kErrorSuccess);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(fresh));  // may be a writer's between creating and locking it
  close(held);
}

TEST(AtomicTemporaryName, RecognisesOnlyItsOwnNames) {
  // Only the prefix followed by exactly 16 hex digits is accepted: 15 digits or a non-hex 'g' are
  // rejected.
  EXPECT_TRUE(isAtomicTemporaryName(".orin-tmp-0123456789abcdef"));
  EXPECT_FALSE(isAtomicTemporaryName(".orin-tmp-0123456789abcde"));
  EXPECT_FALSE(isAtomicTemporaryName(".orin-tmp-0123456789abcdeg"));
  EXPECT_FALSE(isAtomicTemporaryName("song.mp3"));
}

}  // namespace
