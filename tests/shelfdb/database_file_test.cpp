// Opening the database file: creating it, refusing bad files, read-only use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// fillSongs stores count distinct playable paths in one call; with 500 songs the file grows beyond
// 16384 bytes, so the damaged range used below lies inside it.
class DatabaseFileTest : public ShelfTest {
 protected:
  void fillSongs(int count) {
    Names songPaths;
    for (int i = 0; i < count; ++i) songPaths.push_back("/music/song" + std::to_string(i) + ".mp3");
    put(kMain, songPaths);
  }
};

// The fixture's SetUp has already opened a path where no file existed. A separate raw connection
// then confirms that the file was created, with schema version 1, WAL journaling and exactly the
// two fixed categories.
TEST_F(DatabaseFileTest, MissingFileIsCreatedWithTheSchema) {
  ASSERT_TRUE(fs::exists(dbPath()));
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));
  RawFile raw(dbPath());
  EXPECT_EQ(raw.value("PRAGMA user_version"), "1");
  EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
}

TEST_F(DatabaseFileTest, FilenameAndCheckAreRequired) {
  // An empty filename leaves no database to check, so DB_CheckDB returns 0.
  EXPECT_EQ(DB_SetDBFilename(""), 0);
  EXPECT_EQ(DB_CheckDB(), 0);
  // A path in a folder that does not exist is accepted when it is set (1), but the check that
  // opens it still fails.
  EXPECT_EQ(DB_SetDBFilename(home().file("no-such-folder/vibo.db")), 1);
  EXPECT_EQ(DB_CheckDB(), 0);
}

TEST_F(DatabaseFileTest, BadFilesAreRefusedUntouchedAndCanBeReplaced) {
  fillSongs(500);
  closeShelf();
  const std::string good = readFile(dbPath());
  // The damaged range written below ends at 12288, so a smaller file would not hold it.
  ASSERT_GT(good.size(), 16384u);

  // Each call restores the good bytes first and then changes only user_version, so the schema
  // version is the only thing that differs from a valid file.
  auto withVersion = [&](int version) {
    writeFile(dbPath(), good);
    RawFile(dbPath()).exec("PRAGMA user_version=" + std::to_string(version));
    return readFile(dbPath());
  };
  // Builds a valid SQLite file from scratch that has an unrelated songs table, so a well-formed
  // database without the shelf's schema is also covered.
  auto foreignDatabase = [&] {
    fs::remove(dbPath());
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE songs(x); INSERT INTO songs VALUES (1)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return readFile(dbPath());
  };
  std::string damaged = good;
  // Overwrites 4096 bytes in the middle of the file with one fixed byte and leaves the header
  // intact.
  for (size_t i = 8192; i < 12288; ++i) damaged[i] = static_cast<char>(0xA5);
  std::string badHeader = good;
  badHeader.replace(0, 16, "Not a database!!");

  // Cases are callables because withVersion and foreignDatabase write to dbPath themselves; they
  // have to run inside the loop, after the previous case has removed its file.
  const std::pair<const char*, std::function<std::string()>> cases[] = {
      {"text file", [] { return std::string("[LIBRARY]\nname=value\n"); }},
      {"damaged pages", [&] { return damaged; }},
      {"damaged header", [&] { return badHeader; }},
      {"truncated", [&] { return good.substr(0, good.size() / 2); }},
      {"newer schema", [&] { return withVersion(2); }},
      {"older schema", [&] { return withVersion(0); }},
      {"foreign database", foreignDatabase},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    std::string bytes = make();
    writeFile(dbPath(), bytes);
    // Each bad file must be refused with the DAMAGED state, reads must fail, and the bytes on disk
    // must match exactly what was written, so a refused open never rewrites the file.
    EXPECT_EQ(openShelf(), 0);
    EXPECT_EQ(DB_GetDBState(), DB_STATE_DAMAGED);
    Names names;
    EXPECT_EQ(DB_GetCategoryList(names), 0);
    EXPECT_EQ(readFile(dbPath()), bytes);
    // The music manager's recovery: delete the file and check again.
    fs::remove(dbPath());
    // Once the file is gone, a new check creates a fresh database with only the two fixed
    // categories and an empty main library.
    EXPECT_EQ(openShelf(), 1);
    EXPECT_EQ(categories(), (Names{kMain, kLatest}));
    EXPECT_TRUE(paths(kMain).empty());
    // Closes the fresh database so the next case starts with the shelf closed.
    DB_SetDBFilename("");
  }
  // At least one of the refusals above must have written this line to the debug log.
  EXPECT_NE(debugLog().find("[SHELFDB] DB_CheckDB failed"), std::string::npos);
}

TEST_F(DatabaseFileTest, EmptyFileBecomesADatabase) {
  // Closed first so the zero-length file is written while the shelf has no connection to it.
  closeShelf();
  writeFile(dbPath(), "");
  ASSERT_EQ(openShelf(), 1);
  put(kMain, {"/m/1.mp3"});
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3"}));
}

// A -wal file copied from an older database is put next to a path with no database file. The new
// database must start empty, and after a write and a reopen only the new song may appear, so the
// old log's 50 songs were never applied.
TEST_F(DatabaseFileTest, LeftoverLogOfADeletedFileIsNotReplayed) {
  fillSongs(50);
  // While the database is open its recent changes live in the -wal file.
  const std::string wal = readFile(dbPath() + "-wal");
  // An empty log would pass trivially, so the test first makes sure there is something that could
  // be replayed.
  ASSERT_FALSE(wal.empty());
  closeShelf();
  fs::remove(dbPath());
  writeFile(dbPath() + "-wal", wal);
  ASSERT_EQ(openShelf(), 1);
  EXPECT_TRUE(paths(kMain).empty());
  put(kMain, {"/m/fresh.mp3"});
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/fresh.mp3"}));
}

// Runs body in a child process that cannot write the database file: as an
// unprivileged user when the test runs as root. Returns the child's exit code.
int runWithoutWriteAccess(const std::string& folder, const std::string& file,
                          const std::function<int()>& body) {
  // The folder becomes traversable and the file readable but writable by no one, so the child can
  // only open it for reading.
  chmod(folder.c_str(), 0755);
  chmod(file.c_str(), 0444);
  pid_t pid = fork();
  if (pid == 0) {
    // Root drops its group before its user, because once the user is no longer root it cannot
    // change its group; exit code 100 tells the parent the drop failed.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    // _exit leaves the child without running the parent's exit handlers or the test framework's
    // teardown.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 101 marks a child that did not exit normally, for example one killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Reads must still succeed, while every write entry point must return 0 and leave the new song's
// key invalid. Each step returns its own code from 1 to 7, so a failing result shows which step
// broke. In the end the file's bytes must be unchanged.
TEST_F(DatabaseFileTest, ReadOnlyFileCanBeReadButNotChanged) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3"});
  closeShelf();
  const std::string before = readFile(dbPath());
  int result = runWithoutWriteAccess(home().path().string(), dbPath(), [&]() -> int {
    if (openShelf() != 1) return 1;
    if (paths("Rock") != Names{"/m/1.mp3", "/m/2.mp3"}) return 2;
    std::vector<SongInfo> songs{song("/m/3.mp3")};
    if (DB_PutListInfo(kMain, songs) != 0 || songs[0].key != kInvalidSongKey) return 3;
    if (DB_CreateCategory("Jazz") != 0) return 4;
    if (DB_SetListViewInfo("Rock", {"/m/2.mp3", "/m/1.mp3"}) != 0) return 5;
    if (DB_DeleteCategory("Rock") != 0) return 6;
    if (DB_ReparseRecentlyTable("", 10) != 0) return 7;
    DB_SetDBFilename("");
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(dbPath()), before);
}

}  // namespace
}  // namespace orin::test
