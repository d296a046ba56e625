// Categories: listing order, unique names, records, renaming and deleting.
#include <gtest/gtest.h>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;

// Adds nothing to ShelfTest. Each test starts with only the main and latest categories.
class CategoryTest : public ShelfTest {};

// The main library comes first, the latest songs second, then user categories in creation order.
TEST_F(CategoryTest, ListsMainThenLatestThenUserCategoriesInCreationOrder) {
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));
  for (const char* name : {"Rock", "Jazz", "Ambient"}) ASSERT_EQ(DB_CreateCategory(name), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "Rock", "Jazz", "Ambient"}));
  // The order survives closing and opening the file.
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "Rock", "Jazz", "Ambient"}));
}

TEST_F(CategoryTest, CreateRefusesTakenAndEmptyNames) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  // A taken name, either fixed name or an empty name is refused with 0.
  for (const std::string& name : {std::string("Rock"), kMain, kLatest, std::string()})
    EXPECT_EQ(DB_CreateCategory(name), 0) << "'" << name << "'";
  // Names are compared exactly.
  EXPECT_EQ(DB_CreateCategory("rock"), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "Rock", "rock"}));
}

TEST_F(CategoryTest, NewCategoryIsEmptyWithADefaultRecord) {
  // sortState is set to 9 before the read. Comparing against a default record with only the name
  // set shows that the read overwrites every field rather than leaving the caller's values.
  ASSERT_EQ(DB_CreateCategory("NONAME000"), 1);
  EXPECT_TRUE(paths("NONAME000").empty());
  LibraryItem item;
  item.sortState = 9;
  ASSERT_EQ(DB_GetCategoryInfo("NONAME000", item), 1);
  LibraryItem expected;
  expected.name = "NONAME000";
  EXPECT_EQ(item, expected);
}

// Every field is set, including quotes, a percent sign, non-ASCII text, an empty text5 and names
// holding empty strings and colons. The record must read back equal after the file is reopened.
TEST_F(CategoryTest, RecordIsStoredWhole) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  LibraryItem item;
  item.name = "Rock";
  item.sortState = 14;
  item.text2 = "two";
  item.text3 = "It's 100% \"three\"";
  item.text4 = "vier für";
  item.isPhone = 1;
  item.isFixed = 0;
  item.isPlaylist = 1;
  item.text5 = "";
  item.text6 = "six";
  item.names = {"a", "", "12:34", "x:y:z", "ünï"};
  ASSERT_EQ(DB_SetCategoryInfo("Rock", item), 1);
  ASSERT_EQ(openShelf(), 1);
  LibraryItem read;
  ASSERT_EQ(DB_GetCategoryInfo("Rock", read), 1);
  EXPECT_EQ(read, item);
}

// Both fixed categories report isFixed 1, yet still accept and keep a new sortState.
TEST_F(CategoryTest, SortStateOfTheFixedCategoriesIsStored) {
  for (const std::string& name : {kMain, kLatest}) {
    LibraryItem item;
    ASSERT_EQ(DB_GetCategoryInfo(name, item), 1);
    EXPECT_EQ(item.isFixed, 1);
    item.sortState = 7;
    ASSERT_EQ(DB_SetCategoryInfo(name, item), 1);
    LibraryItem read;
    ASSERT_EQ(DB_GetCategoryInfo(name, read), 1);
    EXPECT_EQ(read.sortState, 7) << name;
  }
}

// The renamed category keeps its place between A and C, keeps its songs and takes the new
// sortState. The old name then reads as unknown.
TEST_F(CategoryTest, RenameKeepsSongsAndPosition) {
  for (const char* name : {"A", "B", "C"}) ASSERT_EQ(DB_CreateCategory(name), 1);
  put("B", {"/m/1.mp3", "/m/2.mp3"});
  LibraryItem item;
  ASSERT_EQ(DB_GetCategoryInfo("B", item), 1);
  item.name = "Beta";
  item.sortState = 3;
  ASSERT_EQ(DB_SetCategoryInfo("B", item), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "A", "Beta", "C"}));
  EXPECT_EQ(paths("Beta"), (Names{"/m/1.mp3", "/m/2.mp3"}));
  EXPECT_EQ(DB_GetCategoryInfo("B", item), 0);
  ASSERT_EQ(DB_GetCategoryInfo("Beta", item), 1);
  EXPECT_EQ(item.sortState, 3);
  // The old name is free again.
  EXPECT_EQ(DB_CreateCategory("B"), 1);
}

TEST_F(CategoryTest, RefusedRenameStoresNothing) {
  ASSERT_EQ(DB_CreateCategory("A"), 1);
  ASSERT_EQ(DB_CreateCategory("B"), 1);
  struct Case {
    std::string oldName, newName;
  };
  // The cases are: renaming to a taken name, to either fixed name or to an empty name; renaming a
  // fixed category; and renaming an unknown one. A's sortState staying 0 shows that no refused
  // call stored any part of its record.
  for (const Case& c : {Case{"A", "B"}, Case{"A", kMain}, Case{"A", kLatest}, Case{"A", ""},
                        Case{kMain, "Music"}, Case{kLatest, "Newest"}, Case{"Missing", "X"}}) {
    LibraryItem item;
    item.name = c.newName;
    item.sortState = 5;
    EXPECT_EQ(DB_SetCategoryInfo(c.oldName, item), 0) << c.oldName << " -> " << c.newName;
  }
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "A", "B"}));
  LibraryItem item;
  ASSERT_EQ(DB_GetCategoryInfo("A", item), 1);
  EXPECT_EQ(item.sortState, 0);
}

// The main library keeps both songs and Jazz keeps its one. The raw query confirms that no entries
// row is left pointing at a missing category.
TEST_F(CategoryTest, DeleteRemovesTheCategoryAndItsEntriesOnly) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  ASSERT_EQ(DB_CreateCategory("Jazz"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3"});
  put("Jazz", {"/m/2.mp3"});
  ASSERT_EQ(DB_DeleteCategory("Rock"), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest, "Jazz"}));
  std::vector<SongInfo> songs;
  EXPECT_EQ(DB_GetListInfo("Rock", songs), 0);
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3"}));
  EXPECT_EQ(paths("Jazz"), (Names{"/m/2.mp3"}));
  RawFile raw(dbPath());
  EXPECT_EQ(
      raw.value(
          "SELECT count(*) FROM entries WHERE category_id NOT IN (SELECT id FROM categories)"),
      "0");
  // A category of the same name starts empty.
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  EXPECT_TRUE(paths("Rock").empty());
}

// Fixed, unknown and empty names are all refused, and the list is unchanged.
TEST_F(CategoryTest, FixedAndUnknownCategoriesCannotBeDeleted) {
  for (const std::string& name : {kMain, kLatest, std::string("Missing"), std::string()})
    EXPECT_EQ(DB_DeleteCategory(name), 0) << name;
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));
}

// Setting new fixed names and checking again renames things. The main library takes "Bibliothek",
// so the user category of that name becomes "Bibliothek (2)" with its songs. The old main name no
// longer resolves.
TEST_F(CategoryTest, FixedNamesFollowTheLanguageTexts) {
  put(kMain, {"/m/1.mp3"});
  ASSERT_EQ(DB_CreateCategory("Bibliothek"), 1);
  put("Bibliothek", {"/m/1.mp3"});
  // Another language: the main library gets the name a user category had.
  DB_SetDBFilename(dbPath());
  DB_SetMainDBName("Bibliothek");
  DB_SetLatestDBName("Neueste");
  ASSERT_EQ(DB_CheckDB(), 1);
  EXPECT_EQ(categories(), (Names{"Bibliothek", "Neueste", "Bibliothek (2)"}));
  EXPECT_EQ(paths("Bibliothek"), (Names{"/m/1.mp3"}));
  EXPECT_EQ(paths("Bibliothek (2)"), (Names{"/m/1.mp3"}));
  std::vector<SongInfo> songs;
  EXPECT_EQ(DB_GetListInfo(kMain, songs), 0);
}

// Names with quotes, SQL text, CJK characters, a tab and printf directives must come back exactly
// after reopening. Each is also used inside a song path.
TEST_F(CategoryTest, UnusualNamesAreStoredExactly) {
  const Names names{"Rock 'n' Roll", "100% \"pure\"", "a;DROP TABLE songs;--",
                    "日本語のうた",  "tab\there",     "%s%n"};
  for (const auto& name : names) ASSERT_EQ(DB_CreateCategory(name), 1) << name;
  for (const auto& name : names) put(name, {"/m/" + name + ".mp3"});
  Names expected{kMain, kLatest};
  expected.insert(expected.end(), names.begin(), names.end());
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(categories(), expected);
  for (const auto& name : names) EXPECT_EQ(paths(name), (Names{"/m/" + name + ".mp3"})) << name;
}

TEST_F(CategoryTest, CallsBeforeAnOpenDatabaseAreRefused) {
  // Every call below returns 0 until DB_CheckDB opens the file again. The unchanged list
  // afterwards shows that the refused create stored nothing.
  DB_SetDBFilename(dbPath());  // closes the database until the next check
  Names names;
  std::vector<SongInfo> songs{song("/m/1.mp3")};
  LibraryItem item;
  EXPECT_EQ(DB_GetCategoryList(names), 0);
  EXPECT_EQ(DB_CreateCategory("Rock"), 0);
  EXPECT_EQ(DB_GetCategoryInfo(kMain, item), 0);
  EXPECT_EQ(DB_PutListInfo(kMain, songs), 0);
  EXPECT_EQ(DB_GetListInfo(kMain, songs), 0);
  EXPECT_EQ(DB_ReparseRecentlyTable("20200101", 10), 0);
  ASSERT_EQ(DB_CheckDB(), 1);
  EXPECT_EQ(categories(), (Names{kMain, kLatest}));
}

}  // namespace
}  // namespace orin::test
