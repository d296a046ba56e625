// Every call is all or nothing: a failure injected part-way through a call
// (a trigger that aborts the n-th row written) leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;

class AllOrNothingTest : public ShelfTest {
 protected:
  void SetUp() override {
    ShelfTest::SetUp();
    fillLibrary();
  }

  // A library of four songs in two categories and the latest songs.
  void fillLibrary() {
    ASSERT_EQ(DB_CreateCategory("Rock"), 1);
    ASSERT_EQ(DB_CreateCategory("Jazz"), 1);
    put("Rock", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
    put("Jazz", {"/m/2.mp3", "/m/3.mp3"});
    ASSERT_EQ(DB_ReparseRecentlyTable("", 3), 1);
    installFuse();
  }

  // Every row written to a table of the database burns the fuse; the write
  // that finds it burnt out aborts.
  void installFuse() {
    RawFile raw(dbPath());
    raw.exec("CREATE TABLE fuse(n INTEGER); INSERT INTO fuse VALUES (1000000)");
    for (const char* table : {"songs", "categories", "entries"}) {
      for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        raw.exec(std::string("CREATE TRIGGER fuse_") + table + "_" + event + " BEFORE " + event +
                 " ON " + table +
                 " BEGIN UPDATE fuse SET n = n - 1; "
                 "SELECT RAISE(ABORT, 'injected failure') WHERE (SELECT n FROM fuse) <= 0; END");
      }
    }
  }
  void setFuse(int writes) {
    RawFile(dbPath()).exec("UPDATE fuse SET n = " + std::to_string(writes));
  }
  std::string snapshot() { return RawFile(dbPath()).dump(); }
};

TEST_F(AllOrNothingTest, FailurePartWayChangesNothing) {
  std::vector<SongInfo> newSongs{song("/m/5.mp3"), song("/m/6.mp3"), song("/m/7.mp3")};
  LibraryItem renamed;
  renamed.name = "Hard Rock";
  renamed.sortState = 14;
  struct Call {
    const char* what;
    int fuse;  // the write that fails, where possible after others went through
    std::function<int32_t()> call;
  };
  const Call calls[] = {
      {"put", 4, [&] { return DB_PutListInfo("Rock", newSongs); }},
      {"delete from main", 6,
       [&] {
         return DB_DeleteListInfo(kMain, {song("/m/2.mp3"), song("/m/3.mp3")});
       }},
      {"delete from category", 2,
       [&] {
         return DB_DeleteListInfo("Rock", {song("/m/1.mp3"), song("/m/2.mp3")});
       }},
      {"modify", 2, [&] { return DB_ModifyListInfo("Rock", song("/m/1.mp3", "edited")); }},
      {"playable", 6,
       [&] {
         return DB_SetPlayalbeInfo("Rock", {"/m/1.mp3", "/m/3.mp3"});
       }},
      {"view order", 3,
       [&] {
         return DB_SetListViewInfo("Rock", {"/m/4.mp3", "/m/3.mp3", "/m/2.mp3"});
       }},
      {"latest", 5, [&] { return DB_ReparseRecentlyTable("", 10); }},
      {"rename", 1, [&] { return DB_SetCategoryInfo("Rock", renamed); }},
      {"delete category", 2, [&] { return DB_DeleteCategory("Rock"); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    const std::string before = snapshot();
    setFuse(c.fuse);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(snapshot(), before);
    // The same call goes through once nothing stops it.
    setFuse(1000000);
    EXPECT_EQ(c.call(), 1);
    EXPECT_NE(snapshot(), before);
    // A fresh library for the next call.
    DB_SetDBFilename("");
    std::filesystem::remove(dbPath());
    ASSERT_EQ(openShelf(), 1);
    fillLibrary();
  }
  EXPECT_NE(debugLog().find("injected failure"), std::string::npos);
}

TEST_F(AllOrNothingTest, FailedPutLeavesTheKeysAlone) {
  std::vector<SongInfo> songs{song("/m/5.mp3"), song("/m/6.mp3")};
  setFuse(3);
  EXPECT_EQ(DB_PutListInfo("Jazz", songs), 0);
  for (const auto& s : songs) EXPECT_EQ(s.key, kInvalidSongKey);
  EXPECT_EQ(paths("Jazz"), (Names{"/m/2.mp3", "/m/3.mp3"}));
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"}));
}

}  // namespace
}  // namespace orin::test
