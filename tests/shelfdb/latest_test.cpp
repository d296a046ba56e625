// The latest-songs category, rebuilt from the main library by date and count.
#include <gtest/gtest.h>
#include <time.h>

#include "shelf_fixture.h"

namespace orin::test {
namespace {

using Names = std::vector<std::string>;

// Local date YYYYMMDD, days away from today.
int64_t localDay(int days) {
  // Shifts by whole 24-hour periods, then formats as a number: March 15, 2024 gives tm_year 124
  // and tm_mon 2, so (124+1900)*10000 + 3*100 + 15 = 20240315.
  time_t when = time(nullptr) + days * 86400;
  struct tm local {};
  localtime_r(&when, &local);
  return (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100LL + local.tm_mday;
}

class LatestTest : public ShelfTest {
 protected:
  // Four songs whose added dates are set in the file.
  void SetUp() override {
    ShelfTest::SetUp();
    put(kMain, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
    RawFile raw(dbPath());
    // Dates are written with raw SQL so the four songs get fixed added days instead of today's
    // date; b and c share 20240315.
    raw.exec(
        "UPDATE songs SET added_day = CASE path WHEN '/m/a.mp3' THEN 20240101 WHEN '/m/b.mp3' THEN "
        "20240315 "
        "WHEN '/m/c.mp3' THEN 20240315 ELSE 20250101 END");
  }
};

// The expected list holds songs added on or after the date, newest date first with c ahead of b,
// cut to count. An empty date keeps every date, and a count of 0 or less gives an empty list.
TEST_F(LatestTest, RebuildTakesSongsFromTheDateNewestFirstUpToTheCount) {
  struct Case {
    std::string date;
    int32_t count;
    Names expected;
  };
  const Case cases[] = {
      {"20240315", 10, {"/m/d.mp3", "/m/c.mp3", "/m/b.mp3"}},
      {"20240316", 10, {"/m/d.mp3"}},
      {"20240101", 2, {"/m/d.mp3", "/m/c.mp3"}},
      {"", 30000, {"/m/d.mp3", "/m/c.mp3", "/m/b.mp3", "/m/a.mp3"}},
      {"20250102", 10, {}},
      {"20240101", 0, {}},
      {"20240101", -5, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DB_ReparseRecentlyTable(c.date, c.count), 1) << c.date << " " << c.count;
    EXPECT_EQ(paths(kLatest), c.expected) << c.date << " " << c.count;
  }
}

TEST_F(LatestTest, MalformedDateIsRefusedAndChangesNothing) {
  ASSERT_EQ(DB_ReparseRecentlyTable("20240315", 10), 1);
  // Each string differs from exactly eight ASCII digits: too short, separators, letters, nine
  // digits, a trailing space, and full-width digits.
  for (const char* date :
       {"2024", "2024-3-15", "abcdefgh", "202403150", "2024031 ", "２０２４０３１５"})
    EXPECT_EQ(DB_ReparseRecentlyTable(date, 10), 0) << date;
  // Refused rebuilds leave the list from the last valid rebuild in place.
  EXPECT_EQ(paths(kLatest), (Names{"/m/d.mp3", "/m/c.mp3", "/m/b.mp3"}));
}

// Trace: main ticks a, c and d, so the first rebuild gives d1 c1 b0. Ticking only c in the latest
// list gives d0 c1 b0. The wider rebuild keeps those ticks and adds a with main's tick 1.
TEST_F(LatestTest, TicksOfSongsThatStayAreKept) {
  ASSERT_EQ(DB_SetPlayalbeInfo(kMain, {"/m/a.mp3", "/m/c.mp3", "/m/d.mp3"}), 1);
  ASSERT_EQ(DB_ReparseRecentlyTable("20240315", 10), 1);
  ASSERT_EQ(DB_SetPlayalbeInfo(kLatest, {"/m/c.mp3"}), 1);  // d unticked here only
  ASSERT_EQ(DB_ReparseRecentlyTable("20240101", 10), 1);
  std::vector<SongInfo> songs;
  ASSERT_EQ(DB_GetListInfo(kLatest, songs), 1);
  std::vector<std::pair<std::string, int32_t>> got;
  for (const auto& s : songs) got.emplace_back(s.path, s.playable);
  // d and b keep their latest ticks; a is new and takes the main library's.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{
                     {"/m/d.mp3", 0}, {"/m/c.mp3", 1}, {"/m/b.mp3", 0}, {"/m/a.mp3", 1}}));
}

// A song put into another category also enters the main library, dated with today's local date;
// one day of slack either side covers a run near midnight.
TEST_F(LatestTest, SongsAreDatedTheDayTheyEnterTheMainLibrary) {
  ASSERT_EQ(DB_CreateCategory("Rock"), 1);
  put("Rock", {"/m/new.mp3"});
  RawFile raw(dbPath());
  int64_t added = std::stoll(raw.value("SELECT added_day FROM songs WHERE path = '/m/new.mp3'"));
  EXPECT_GE(added, localDay(-1));
  EXPECT_LE(added, localDay(1));
  ASSERT_EQ(DB_ReparseRecentlyTable(std::to_string(localDay(-1)), 10), 1);
  EXPECT_EQ(paths(kLatest), (Names{"/m/new.mp3"}));
}

// A song put into the latest list lands at the end of the main library and is dated today, so the
// rebuild from 20250101 lists it ahead of d.
TEST_F(LatestTest, PuttingIntoTheLatestSongsAddsToTheMainLibrary) {
  put(kLatest, {"/m/e.mp3"});
  EXPECT_EQ(paths(kMain).back(), "/m/e.mp3");
  ASSERT_EQ(DB_ReparseRecentlyTable("20250101", 10), 1);
  EXPECT_EQ(paths(kLatest), (Names{"/m/e.mp3", "/m/d.mp3"}));
}

}  // namespace
}  // namespace orin::test
