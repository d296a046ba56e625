// The song list pane on a real database, offscreen.
#include <QHeaderView>
#include <filesystem>
#include <map>

#include "library/song_list.h"
#include "orin/common/win_messages.h"
#include "qt_app.h"
#include "songs_fixture.h"

using namespace orin::test;
using namespace orin::musicmgr;

namespace {

// Names the pane asks for through hooks.text; std::less<> lets find take a string_view without
// building a std::string.
const std::map<std::string, QString, std::less<>> kTexts = {
    {"IDS_LIB_MAIN", "Library"},
    {"IDS_LIB_LATEST", "Latest Songs"},
    {"IDS_LISTINFOVIEW_SONGS", "songs"},
    {"IDS_MSG_TAGREAD_FAILED", "Cannot read the tags of:"},
    {"IDS_MSG_CANNOT_PLAYFILE", "Cannot play:"},
    {"IDS_MSG_DELETEITEM_CONFIRM_MAINLIB", "Delete from the library?"},
    {"IDS_LIST_HEADER_TITLE", "Title"},
};

class SongListTest : public SongsTest {
 protected:
  void SetUp() override {
    SongsTest::SetUp();
    // The QApplication must exist before the pane, a widget, is made.
    qtApp();
    CSongList::Hooks hooks;
    hooks.text = [](std::string_view name) {
      auto found = kTexts.find(name);
      // An unknown name gives an empty QString.
      return found == kTexts.end() ? QString() : found->second;
    };
    // Every message is recorded, and the pane gets back whatever answer the test has set, so a
    // test chooses the user's reply.
    hooks.message = [this](const QString& text, unsigned) {
      messages.push_back(text);
      return answer;
    };
    hooks.showSummary = [this](const QString& text) { summary = text; };
    // A null song is recorded as "-", so a test can tell that nothing plays.
    hooks.showNowPlaying = [this](const SongInfo* song) { nowPlaying = song ? song->path : "-"; };
    hooks.playerLibrary = [] { return QString("Library"); };
    list = std::make_unique<CSongList>(settings, hooks, programFolder());
  }
  void TearDown() override {
    // The pane goes first, while the database set up by SongsTest is still in place.
    list.reset();
    SongsTest::TearDown();
  }
  void addSongs(const std::vector<std::string>& paths) {
    // The returned 1 is checked with ASSERT, so a failed add ends the calling test.
    ASSERT_EQ(list->AddFilesToLibrary(paths, "Library", 0), 1);
  }
  std::vector<std::string> shownTitles() {
    std::vector<std::string> titles;
    for (const SongItem& item : list->listModel().rows()) titles.push_back(item.info.title);
    return titles;
  }
  void select(std::initializer_list<int> rows) {
    // The old selection is cleared first, and each row is then selected as a whole row.
    list->clearSelection();
    for (int row : rows)
      list->selectionModel()->select(list->listModel().index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  AppSettings settings;
  std::unique_ptr<CSongList> list;
  std::vector<QString> messages;
  int answer = orin::common::IDYES;
  QString summary;
  std::string nowPlaying;
};

TEST_F(SongListTest, LoadsInTheStoredSortAndColumnClicksStoreTheirOrder) {
  addSongs({song("c.mp3", 61, "beta"), song("a.mp3", 62, "Gamma"), song("b.mp3", 63, "alpha")});
  LibraryItem item;
  ASSERT_EQ(DB_GetCategoryInfo("Library", item), 1);
  item.sortState = 2;  // by title, ascending
  ASSERT_EQ(DB_SetCategoryInfo("Library", item), 1);

  // Loading with the stored state 2 sorts by title without regard to case, and the background
  // stays white.
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"alpha", "beta", "Gamma"}));
  EXPECT_EQ(list->backgroundColor(), 0xFFFFFFu);
  // 61 + 62 + 63 seconds give 186, shown as 0:03:06; the size treats the three files as equal in
  // size to a.mp3.
  EXPECT_EQ(summary, "3 songs,  0:03:06,  " +
                         sizeText(double(std::filesystem::file_size(home().file("a.mp3"))) * 3));

  list->OnColumnClick(1);  // the same column again: descending
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Gamma", "beta", "alpha"}));
  list->OnColumnClick(0);  // another column: ascending by file name
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Gamma", "alpha", "beta"}));
  // The file-name sort (state 0) turns the background to 0xE3FAF2 and is stored as the category's
  // sort state.
  EXPECT_EQ(list->backgroundColor(), 0xE3FAF2u);
  ASSERT_EQ(DB_GetCategoryInfo("Library", item), 1);
  EXPECT_EQ(item.sortState, 0);

  // The stored view order comes back in user order (state 14).
  item.sortState = 14;
  ASSERT_EQ(DB_SetCategoryInfo("Library", item), 1);
  // A click on column 2 from the user order stores state 6, that column's ascending state.
  list->OnColumnClick(2);
  ASSERT_EQ(DB_GetCategoryInfo("Library", item), 1);
  EXPECT_EQ(item.sortState, 6);
  item.sortState = 14;
  ASSERT_EQ(DB_SetCategoryInfo("Library", item), 1);
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  // State 14 keeps the order in which the songs were added: c.mp3, a.mp3, b.mp3.
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"beta", "Gamma", "alpha"}));
  // An empty or unknown library name returns 0 and leaves no rows shown.
  EXPECT_EQ(list->RefreshItems("", 0, 0, 0), 0);
  EXPECT_EQ(list->RefreshItems("No such library", 0, 0, 0), 0);
  EXPECT_EQ(list->listModel().rowCount(), 0);
}

TEST_F(SongListTest, SearchFiltersOnTheChosenFieldAndSummaryFollowsSelection) {
  addSongs({song("1.mp3", 60, "One", "ABC Band"), song("2.mp3", 120, "Two", "The Abcs"),
            song("3.mp3", 180, "Three", "Cab")});
  // Field 3 is the artist: "abc" matches "ABC Band" and "The Abcs" but not "Cab".
  settings.searchTag = 3;
  list->setSearchText("abc");
  // With the last argument 1 the search text filters the rows; with 0 all three rows come back.
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 1), 1);
  EXPECT_EQ(list->listModel().rowCount(), 2);
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  EXPECT_EQ(list->listModel().rowCount(), 3);
  select({0, 2});
  // Rows 0 and 2 last 60 + 180 = 240 seconds, shown as 0:04:00; all three rows make 360 seconds,
  // shown as 0:06:00.
  EXPECT_TRUE(summary.startsWith("2 songs,  0:04:00,  ")) << summary.toStdString();
  list->SelectAll(false);
  EXPECT_TRUE(summary.startsWith("3 songs,  0:06:00,  ")) << summary.toStdString();
}

TEST_F(SongListTest, PlayMarksFollowThePlayingSong) {
  std::string first = song("first.mp3", 10, "First"), second = song("second.mp3", 10, "Second");
  addSongs({first, second});
  // Only the second song is marked playable, so it alone starts ticked.
  ASSERT_EQ(DB_SetPlayalbeInfo("Library", {second}), 1);
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  auto images = [&] {
    std::vector<int> result;
    for (const SongItem& item : list->listModel().rows()) result.push_back(item.image);
    return result;
  };
  EXPECT_EQ(images(), (std::vector<int>{kImageNotTicked, kImageTicked}));
  // The playing mark replaces the first song's image; moving it to the second song gives the
  // combined playing-and-ticked image and puts the first song back to not ticked.
  list->SetImagePlayItem(QString::fromStdString(first));
  EXPECT_EQ(images(), (std::vector<int>{kImagePlaying, kImageTicked}));
  EXPECT_EQ(nowPlaying, first);
  list->SetImagePlayItem(QString::fromStdString(second));
  EXPECT_EQ(images(), (std::vector<int>{kImageNotTicked, kImagePlayingTicked}));
  // An empty path clears the playing mark and reports no song.
  list->SetImagePlayItem("");
  EXPECT_EQ(images(), (std::vector<int>{kImageNotTicked, kImageTicked}));
  EXPECT_EQ(nowPlaying, "-");
}

TEST_F(SongListTest, AFolderIsAddedBehindAProgressWindowWithOneMessageForAllFailures) {
  // The folder holds two good songs, one of them in a subfolder, and two files that cannot be read
  // as MP3: one empty, one of plain text.
  song("folder/a.mp3", 5, "A");
  song("folder/sub/b.mp3", 5, "B");
  writeFile(home().file("folder/broken1.mp3"), "");
  writeFile(home().file("folder/sub/broken2.mp3"), "not audio at all");
  // The Library is shown first, so the added songs appear as rows.
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  ASSERT_EQ(list->AddFolderToLibrary(QString::fromStdString(home().file("folder")), "Library", 1),
            1);
  EXPECT_EQ(list->listModel().rowCount(), 2);
  EXPECT_EQ(listOf("Library").size(), 2u);
  // Both failures share a single message, headed by the tag-read text.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("broken1.mp3"));
  EXPECT_TRUE(messages[0].contains("broken2.mp3"));
  EXPECT_TRUE(messages[0].startsWith("Cannot read the tags of:"));
}

TEST_F(SongListTest, DeleteSelectedAsksAndRemovesFromDatabaseAndRows) {
  std::string a = song("a.mp3", 5, "A"), b = song("b.mp3", 5, "B");
  addSongs({a, b});
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  select({0});
  // With IDNO the pane deletes nothing and returns 0; the question is still recorded as the first
  // message.
  answer = orin::common::IDNO;
  EXPECT_EQ(list->DeleteSelected(), 0);
  EXPECT_EQ(listOf("Library").size(), 2u);
  answer = orin::common::IDYES;
  select({0});
  EXPECT_EQ(list->DeleteSelected(), 1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Delete from the library?");
  auto left = listOf("Library");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(list->listModel().rowCount(), 1);
  // The remaining row matches the song left in the database.
  EXPECT_EQ(list->listModel().item(0).info.path, left[0].path);
  // Only the library entry is deleted; both files stay on disk.
  EXPECT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));
}

TEST_F(SongListTest, SelectedRowsGoToAnotherCategory) {
  addSongs({song("a.mp3", 5, "A"), song("b.mp3", 5, "B")});
  ASSERT_EQ(DB_CreateCategory("Road"), 1);
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  select({1});
  // Only the selected row, B, reaches Road.
  list->AddItems("Road", 2);
  auto road = listOf("Road");
  ASSERT_EQ(road.size(), 1u);
  EXPECT_EQ(road[0].title, "B");
  list->AddItems("Latest Songs", 2);  // never into the latest songs
  EXPECT_EQ(listOf("Latest Songs").size(), 0u);
}

}  // namespace

namespace {

TEST_F(SongListTest, SavedTagsReachTheDatabaseAndTheRow) {
  std::string path = song("a.mp3", 5, "Old", "Someone");
  addSongs({path});
  ASSERT_EQ(list->RefreshItems("Library", 0, 0, 0), 1);
  TagRecord record;
  record.path = path.c_str();
  record.title = "New";
  record.artist = "Someone else";
  // Genre number 8 is stored by its name, "Jazz", as in the ID3v1 genre list.
  record.genreNumber = 8;
  ASSERT_EQ(list->UpdateSongTags(record), 1);
  auto songs = listOf("Library");
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].title, "New");
  EXPECT_EQ(songs[0].artist, "Someone else");
  EXPECT_EQ(songs[0].genre, "Jazz");
  // The length is kept from the file, not taken from the record.
  EXPECT_EQ(songs[0].time, "00:05");
  EXPECT_EQ(list->listModel().item(0).info.title, "New");
  record.path = "/not/listed.mp3";
  // A path that is not in the list is rejected with 0.
  EXPECT_EQ(list->UpdateSongTags(record), 0);
}

}  // namespace
