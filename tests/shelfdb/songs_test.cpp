// Songs in categories: adding, reading, removing, editing, ticks and order.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;

// list fails the test when a category cannot be read; ticks keeps only the playable values, in
// stored order.
class SongTest : public ShelfTest {
 protected:
  std::vector<SongInfo> list(const std::string& category) {
    std::vector<SongInfo> songs;
    EXPECT_EQ(DB_GetListInfo(category, songs), 1);
    return songs;
  }
  std::vector<int32_t> ticks(const std::string& category) {
    std::vector<int32_t> result;
    for (const auto& s : list(category)) result.push_back(s.playable);
    return result;
  }
};

// The second song changes every field: a large size, a time over an hour, a non-ASCII artist, an
// empty album and playable 0. DB_PutListInfo must write a distinct key back into each array
// element.
TEST_F(SongTest, PutStoresEveryFieldAndSetsKeys) {
  std::vector<SongInfo> songs{song("/m/b.mp3", "Bee"), song("/m/a.mp3", "Ay")};
  songs[1].size = 123456789;
  songs[1].time = "75:03";
  songs[1].artist = "Ärtist";
  songs[1].album = "";
  songs[1].genre = "Jazz";
  songs[1].playable = 0;
  ASSERT_EQ(DB_PutListInfo(kMain, songs), 1);
  for (const auto& s : songs) EXPECT_NE(s.key, kInvalidSongKey);
  EXPECT_NE(songs[0].key, songs[1].key);
  // Reopening before the read checks that the stored records match the input array after a reopen.
  ASSERT_EQ(openShelf(), 1);
  EXPECT_EQ(list(kMain), songs);  // array order, keys and playable included
}

TEST_F(SongTest, PutSkipsSongsAlreadyThere) {
  put(kMain, {"/m/1.mp3", "/m/2.mp3"});
  // /m/1.mp3 is already stored under another title, and /m/3.mp3 appears twice in one call.
  std::vector<SongInfo> again{song("/m/3.mp3"), song("/m/1.mp3", "changed"), song("/m/3.mp3")};
  ASSERT_EQ(DB_PutListInfo(kMain, again), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}));
  EXPECT_EQ(list(kMain)[0].title, "title");  // the stored record is kept
  // A skipped song still receives the stored record's key, and both copies of /m/3.mp3 share one
  // key.
  EXPECT_EQ(again[1].key, list(kMain)[0].key);
  EXPECT_EQ(again[0].key, again[2].key);
}

TEST_F(SongTest, PutWithAnEmptyPathStoresNothing) {
  // A single empty path makes the whole call fail: nothing is stored, and even the valid first
  // song gets no key.
  std::vector<SongInfo> songs{song("/m/1.mp3"), song("")};
  EXPECT_EQ(DB_PutListInfo(kMain, songs), 0);
  EXPECT_EQ(songs[0].key, kInvalidSongKey);
  EXPECT_TRUE(paths(kMain).empty());
  EXPECT_EQ(DB_PutListInfo("Missing", songs), 0);
  std::vector<SongInfo> none;
  // An empty list is a successful no-op, not an error.
  EXPECT_EQ(DB_PutListInfo(kMain, none), 1);
}

TEST_F(SongTest, SongsOfACategoryAreInTheMainLibrary) {
  put(kMain, {"/m/1.mp3"});
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/2.mp3", "/m/1.mp3"});
  EXPECT_EQ(paths("Rock"), (Names{"/m/2.mp3", "/m/1.mp3"}));
  // Putting into Rock adds /m/2.mp3 to the main library after the existing /m/1.mp3, so main keeps
  // insertion order while Rock keeps its own.
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3"}));
  auto main = list(kMain);
  auto rock = list("Rock");
  EXPECT_EQ(main[1], rock[0]);  // one record per song
}

TEST_F(SongTest, RemovingFromTheMainLibraryRemovesEverywhere) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  ASSERT_EQ(DB_CreateCategory("Jazz"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
  put("Jazz", {"/m/2.mp3"});
  // The latest list is built over all dates so the removal can be seen there too.
  ASSERT_EQ(DB_ReparseRecentlyTable("", 10), 1);
  // An unknown path in the list is ignored and the call still succeeds.
  ASSERT_EQ(DB_DeleteListInfo(kMain, {song("/m/2.mp3"), song("/m/unknown.mp3")}), 1);
  for (const std::string& name : {kMain, std::string("Rock")})
    EXPECT_EQ(paths(name), (Names{"/m/1.mp3", "/m/3.mp3"})) << name;
  EXPECT_TRUE(paths("Jazz").empty());
  // The latest list keeps its newest-first order with /m/2.mp3 gone: 3 then 1.
  EXPECT_EQ(paths(kLatest), (Names{"/m/3.mp3", "/m/1.mp3"}));
}

TEST_F(SongTest, RemovingFromACategoryKeepsTheSong) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3"});
  // Removing from a category leaves the main library untouched, and an unknown category is
  // refused.
  ASSERT_EQ(DB_DeleteListInfo("Rock", {song("/m/1.mp3")}), 1);
  EXPECT_EQ(paths("Rock"), (Names{"/m/2.mp3"}));
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3"}));
  EXPECT_EQ(DB_DeleteListInfo("Missing", {song("/m/2.mp3")}), 0);
}

TEST_F(SongTest, ModifyReplacesTheFieldsEverywhereAndTheTickInOneCategory) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3"});
  SongInfo edited = song("/m/1.mp3", "New title");
  // The key is invalid on purpose: the edited song is found by its path, and the test copies the
  // stored key back before comparing.
  edited.key = kInvalidSongKey;
  // Quotes and a percent sign check that tag text is stored exactly as given.
  edited.artist = "Someone's \"band\"";
  edited.album = "100%";
  edited.genre = "";
  edited.time = "123:45";
  edited.size = 1;
  edited.playable = 0;
  ASSERT_EQ(DB_ModifyListInfo("Rock", edited), 1);
  SongInfo inRock = list("Rock")[0];
  SongInfo inMain = list(kMain)[0];
  edited.key = inRock.key;
  EXPECT_EQ(inRock, edited);
  EXPECT_EQ(inMain.title, "New title");
  // Text fields change in the main library too, but the tick change stays in Rock.
  EXPECT_EQ(inMain.playable, 1);
  // Only the edited song changes; the other Rock song keeps its title.
  EXPECT_EQ(list("Rock")[1].title, "title");
}

TEST_F(SongTest, ModifyRefusesASongOutsideTheCategory) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put(kMain, {"/m/1.mp3"});
  // The song exists only in main, so editing it through Rock is refused, as are an unknown path
  // and an unknown category; no title changes.
  EXPECT_EQ(DB_ModifyListInfo("Rock", song("/m/1.mp3", "X")), 0);
  EXPECT_EQ(DB_ModifyListInfo(kMain, song("/m/none.mp3", "X")), 0);
  EXPECT_EQ(DB_ModifyListInfo("Missing", song("/m/1.mp3", "X")), 0);
  EXPECT_EQ(list(kMain)[0].title, "title");
}

TEST_F(SongTest, SetPlayableTicksExactlyTheGivenSongsOfThatCategory) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
  // The list is the full set of ticked songs: songs not named are unticked, unknown paths are
  // ignored, and other categories keep their ticks.
  ASSERT_EQ(DB_SetPlayalbeInfo("Rock", {"/m/3.mp3", "/m/none.mp3", "/m/1.mp3"}), 1);
  EXPECT_EQ(ticks("Rock"), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(ticks(kMain), (std::vector<int32_t>{1, 1, 1}));
  ASSERT_EQ(DB_SetPlayalbeInfo("Rock", {"/m/2.mp3"}), 1);
  EXPECT_EQ(ticks("Rock"), (std::vector<int32_t>{0, 1, 0}));
  // An empty list unticks every song of the category.
  ASSERT_EQ(DB_SetPlayalbeInfo(kMain, {}), 1);
  EXPECT_EQ(ticks(kMain), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(DB_SetPlayalbeInfo("Missing", {"/m/2.mp3"}), 0);
}

TEST_F(SongTest, ViewOrderIsStoredAndNewSongsFollowIt) {
  put(kMain, {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
  // The order is stored, survives a new put and a reopen, and DB_ReparseListView applies it; the
  // new song /m/5.mp3 comes after the ordered ones.
  ASSERT_EQ(DB_SetListViewInfo(kMain, {"/m/3.mp3", "/m/1.mp3", "/m/4.mp3", "/m/2.mp3"}), 1);
  put(kMain, {"/m/5.mp3"});
  ASSERT_EQ(openShelf(), 1);
  ASSERT_EQ(DB_ReparseListView(kMain), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/3.mp3", "/m/1.mp3", "/m/4.mp3", "/m/2.mp3", "/m/5.mp3"}));
}

TEST_F(SongTest, ViewOrderOfAPartialListKeepsTheOthersBehind) {
  put(kMain, {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3", "/m/5.mp3"});
  // Duplicates count once and unknown paths are ignored.
  ASSERT_EQ(DB_SetListViewInfo(kMain, {"/m/4.mp3", "/m/x.mp3", "/m/2.mp3", "/m/4.mp3"}), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/4.mp3", "/m/2.mp3", "/m/1.mp3", "/m/3.mp3", "/m/5.mp3"}));
  // A one-song list moves /m/5.mp3 to the front and keeps the rest of the current order.
  ASSERT_EQ(DB_SetListViewInfo(kMain, {"/m/5.mp3"}), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/5.mp3", "/m/4.mp3", "/m/2.mp3", "/m/1.mp3", "/m/3.mp3"}));
  // An empty list leaves the order unchanged.
  ASSERT_EQ(DB_SetListViewInfo(kMain, {}), 1);
  EXPECT_EQ(paths(kMain), (Names{"/m/5.mp3", "/m/4.mp3", "/m/2.mp3", "/m/1.mp3", "/m/3.mp3"}));
}

TEST_F(SongTest, ViewOrderIsPerCategory) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/1.mp3", "/m/2.mp3"});
  // Reordering Rock does not change the main library's order; an unknown category and an empty
  // name are refused.
  ASSERT_EQ(DB_SetListViewInfo("Rock", {"/m/2.mp3", "/m/1.mp3"}), 1);
  EXPECT_EQ(paths("Rock"), (Names{"/m/2.mp3", "/m/1.mp3"}));
  EXPECT_EQ(paths(kMain), (Names{"/m/1.mp3", "/m/2.mp3"}));
  EXPECT_EQ(DB_SetListViewInfo("Missing", {"/m/1.mp3"}), 0);
  EXPECT_EQ(DB_ReparseListView("Missing"), 0);
  EXPECT_EQ(DB_ReparseListView(""), 0);
}

TEST_F(SongTest, UnusualPathsAndTagsAreStoredExactly) {
  // Covers quotes, printf-like text, SQL-like text, non-ASCII names, a 4000-character name and a
  // relative path; each goes through put, reorder, tick and delete.
  const Names odd{"/m/it's \"quoted\".mp3",
                  "/m/100%25 %s %n.mp3",
                  "/m/Ünïcödé/日本語.mp3",
                  "/m/a;DROP TABLE songs;.mp3",
                  "/m/" + std::string(4000, 'x') + ".mp3",
                  "relative.mp3"};
  std::vector<SongInfo> songs;
  for (const auto& p : odd) songs.push_back(song(p, p));
  ASSERT_EQ(DB_PutListInfo(kMain, songs), 1);
  ASSERT_EQ(DB_SetListViewInfo(kMain, Names(odd.rbegin(), odd.rend())), 1);
  ASSERT_EQ(DB_SetPlayalbeInfo(kMain, {odd[2]}), 1);
  auto stored = list(kMain);
  ASSERT_EQ(stored.size(), odd.size());
  for (size_t i = 0; i < odd.size(); ++i) {
    // The view order is the reverse of the input, so stored[i] must hold odd[n-1-i], and only
    // odd[2] stays ticked.
    const std::string& expected = odd[odd.size() - 1 - i];
    EXPECT_EQ(stored[i].path, expected);
    EXPECT_EQ(stored[i].title, expected);
    EXPECT_EQ(stored[i].playable, expected == odd[2] ? 1 : 0);
  }
  ASSERT_EQ(DB_DeleteListInfo(kMain, songs), 1);
  EXPECT_TRUE(paths(kMain).empty());
}

// Four threads each store 50 distinct paths while reading the whole list. Every call must succeed,
// and the result must be 200 songs with 200 distinct keys, so no put was lost and no key was
// reused.
TEST_F(SongTest, CallsFromSeveralThreadsAreSerialised) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        std::vector<SongInfo> one{
            song("/m/" + std::to_string(t) + "/" + std::to_string(i) + ".mp3")};
        EXPECT_EQ(DB_PutListInfo(kMain, one), 1);
        std::vector<SongInfo> all;
        EXPECT_EQ(DB_GetListInfo(kMain, all), 1);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  auto stored = list(kMain);
  std::set<std::string> keys;
  for (const auto& s : stored) keys.insert(s.key);
  EXPECT_EQ(stored.size(), 200u);
  EXPECT_EQ(keys.size(), 200u);
}

}  // namespace
}  // namespace orin::test
