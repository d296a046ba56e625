// Telling a damaged file from one that cannot be used right now, finding
// index damage, and never reporting a change that did not happen.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class DamageTest : public ShelfTest {
 protected:
  // Changes one byte of a stored path inside the songs table, leaving the
  // path index as it was: the file stays well-formed page by page.
  void damagePathInTable(const std::string& path, char replacement) {
    std::string pageSize, rootPage;
    {
      RawFile raw(dbPath());
      pageSize = raw.value("PRAGMA page_size");
      rootPage = raw.value("SELECT rootpage FROM sqlite_schema WHERE name = 'songs'");
    }
    const size_t size = std::stoul(pageSize);
    const size_t begin = (std::stoul(rootPage) - 1) * size;
    std::string bytes = readFile(dbPath());
    size_t at = bytes.find(path, begin);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, begin + size) << "the songs table must fit its root page";
    bytes[at + path.size() - 5] = replacement;  // the last letter before ".mp3"
    writeFile(dbPath(), bytes);
  }
};

TEST_F(DamageTest, StateTellsWhyTheCheckFailed) {
  EXPECT_EQ(DB_GetDBState(), DB_STATE_READY);
  closeShelf();
  EXPECT_EQ(DB_GetDBState(), DB_STATE_CLOSED);

  writeFile(dbPath(), "[LIBRARY]\nname=value\n");
  EXPECT_EQ(openShelf(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_DAMAGED);

  EXPECT_EQ(DB_SetDBFilename(home().file("no-such-folder/vibo.db")), 1);
  EXPECT_EQ(DB_CheckDB(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_UNAVAILABLE);

  DB_SetDBFilename("");
  EXPECT_EQ(DB_CheckDB(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_NOT_SET);
}

TEST_F(DamageTest, EmptyFixedNamesAreRefused) {
  EXPECT_EQ(DB_SetMainDBName(""), 0);
  EXPECT_EQ(DB_SetLatestDBName(""), 0);
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));
  ASSERT_EQ(DB_CheckDB(), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));

  // Both fixed categories under one name: one of them could not be reached.
  ASSERT_EQ(DB_SetLatestDBName(kMain), 1);
  EXPECT_EQ(DB_CheckDB(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_NOT_SET);
  ASSERT_EQ(DB_SetLatestDBName(kLatest), 1);
  EXPECT_EQ(DB_CheckDB(), 1);
}

TEST_F(DamageTest, AnotherProcessWritingDelaysOnlyARenameOnOpening) {
  ASSERT_EQ(DB_CreateCategory(kMain + "x"), 1);
  closeShelf();
  RawFile writer(dbPath());
  writer.exec("BEGIN IMMEDIATE");
  writer.exec("INSERT INTO categories(role, name) VALUES (2, 'Held')");
  // Nothing to rename: opening reads past the other writer.
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, kMain + "x"}));

  // A user category now carries the main library's name and must be renamed,
  // which waits for the write lock and gives up: the file may be intact.
  ASSERT_EQ(DB_SetMainDBName(kMain + "x"), 1);
  EXPECT_EQ(DB_CheckDB(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_UNAVAILABLE);

  writer.exec("COMMIT");
  ASSERT_EQ(DB_CheckDB(), 1);
  EXPECT_EQ(categories(), (Names{kMain + "x", kLatest, kMain + "x (2)", "Held"}));
}

// Mounts a small tmpfs inside the test's home; skips where mounting is not
// allowed (not root).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") == 0;
    error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::string error() const { return std::strerror(error_); }

  // Writes a file until the disk is full.
  void fill(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(DamageTest, FullDiskKeepsAnIntactFileAndSaysSo) {
  closeShelf();
  const std::string folder = home().file("disk");
  SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  const std::string path = folder + "/vibo.db";
  auto open = [&] {
    DB_SetDBFilename(path);
    return DB_CheckDB();
  };
  ASSERT_EQ(open(), 1);
  put(kMain, {"/m/1.mp3", "/m/2.mp3"});
  DB_SetDBFilename("");
  ASSERT_FALSE(fs::exists(path + "-shm"));
  const std::string before = readFile(path);

  disk.fill(folder + "/filler");
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_UNAVAILABLE);
  DB_SetDBFilename("");
  EXPECT_EQ(readFile(path), before);

  fs::remove(folder + "/filler");
  ASSERT_EQ(open(), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3"}));
  DB_SetDBFilename("");
}

// A file whose path index disagrees with its table passes the quick check;
// every call that finds the disagreement answers 0, changes nothing and
// leaves the database closed as damaged.
TEST_F(DamageTest, IndexDamageIsFoundAndNoChangeIsReportedThatDidNotHappen) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put(kMain, {"/m/one.mp3", "/m/two.mp3", "/m/three.mp3"});
  put("Rock", {"/m/one.mp3", "/m/two.mp3"});
  closeShelf();
  damagePathInTable("/m/one.mp3", 'f');  // the table now says "/m/onf.mp3"
  const std::string damaged = readFile(dbPath());
  const std::string shown = "/m/onf.mp3";

  const std::pair<const char*, std::function<int32_t()>> calls[] = {
      {"delete from the main library", [&] { return DB_DeleteListInfo(kMain, {song(shown)}); }},
      {"delete from a category", [&] { return DB_DeleteListInfo("Rock", {song(shown)}); }},
      {"modify", [&] { return DB_ModifyListInfo("Rock", song(shown, "new title")); }},
      {"tick", [&] { return DB_SetPlayalbeInfo("Rock", {shown}); }},
      {"order",
       [&] {
         return DB_SetListViewInfo("Rock", {"/m/two.mp3", shown});
       }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    writeFile(dbPath(), damaged);
    ASSERT_EQ(openShelf(), 1);  // pages and records are fine
    ASSERT_EQ(paths(kMain), (Names{shown, "/m/two.mp3", "/m/three.mp3"}));
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(DB_GetDBState(), DB_STATE_DAMAGED);
    Names names;
    EXPECT_EQ(DB_GetCategoryList(names), 0);
    EXPECT_EQ(readFile(dbPath()), damaged);
    // Now that damage was seen, the next check reads every index.
    EXPECT_EQ(DB_CheckDB(), 0);
    EXPECT_EQ(DB_GetDBState(), DB_STATE_DAMAGED);
    DB_SetDBFilename("");
  }
  EXPECT_NE(debugLog().find("[SHELFDB] DB_DeleteListInfo failed: damaged"), std::string::npos);

  // Paths that really are unknown are still ignored without a fuss.
  fs::remove(dbPath());
  ASSERT_EQ(openShelf(), 1);
  put(kMain, {"/m/one.mp3"});
  EXPECT_EQ(DB_DeleteListInfo(kMain, {song("/m/none.mp3")}), 1);
  EXPECT_EQ(DB_SetPlayalbeInfo(kMain, {"/m/none.mp3"}), 1);
  EXPECT_EQ(DB_ModifyListInfo(kMain, song("/m/none.mp3")), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_READY);
}

// Leaves the database as a session that ended without closing it would: the
// child adds a category and exits with the connection open.
void endSessionUncleanly(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
    int rc = sqlite3_exec(db, "INSERT INTO categories(role, name) VALUES (2, 'Unclean')", nullptr,
                          nullptr, nullptr);
    _exit(rc == SQLITE_OK ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(path + "-wal"));
}

TEST_F(DamageTest, FileNotClosedLastTimeIsCheckedIndexByIndex) {
  put(kMain, {"/m/one.mp3", "/m/two.mp3"});
  closeShelf();
  const std::string intact = readFile(dbPath());

  endSessionUncleanly(dbPath());
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "Unclean"}));
  closeShelf();

  writeFile(dbPath(), intact);
  damagePathInTable("/m/one.mp3", 'f');
  endSessionUncleanly(dbPath());
  EXPECT_EQ(openShelf(), 0);
  EXPECT_EQ(DB_GetDBState(), DB_STATE_DAMAGED);
  EXPECT_NE(debugLog().find("[SHELFDB] DB_CheckDB failed: damaged"), std::string::npos);
}

}  // namespace
}  // namespace orin::test
