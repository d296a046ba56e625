/*
 * Checks the pure song rules on hand-made rows. It covers how a stored sort state maps to a key, a
 * direction and a background, and how times, summaries, sizes and dates are shown. It also checks
 * how search matches and how paths are split, with no database or window involved.
 */
#include <gtest/gtest.h>

#include "library/song_rules.h"

using namespace orin::musicmgr;

namespace {

// Builds a row with only the fields the summary reads: the time text, the size and the size on
// disk.
SongItem row(const std::string& time, int32_t size, int32_t fileSize = 0) {
  SongItem item;
  item.info.time = time;
  item.info.size = size;
  item.fileSize = fileSize;
  return item;
}

TEST(SongRules, SortStatesKeysAndBackgrounds) {
  struct Case {
    int32_t state;
    int key;
    bool descending;
  } cases[] = {{0, kKeyFileName, false}, {1, kKeyFileName, true}, {2, kKeyTitle, false},
               {4, kKeySize, false},     {5, kKeySize, true},     {6, kKeyTime, false},
               {8, kKeyArtist, false},   {11, kKeyAlbum, true},   {12, kKeyGenre, false},
               {14, kKeyNone, false},    {99, kKeyNone, false}};
  // Even states sort ascending and odd ones descending; 14 and any unknown state, such as 99, give
  // no sort key.
  for (const Case& c : cases) {
    SongSort sort = sortOfState(c.state);
    EXPECT_EQ(sort.key, c.key) << c.state;
    EXPECT_EQ(sort.descending, c.descending) << c.state;
  }
  // Only the file-name states 0 and 1 get the 0xE3FAF2 background; the others stay white.
  EXPECT_EQ(backgroundOfState(0), 0xE3FAF2u);
  EXPECT_EQ(backgroundOfState(1), 0xE3FAF2u);
  EXPECT_EQ(backgroundOfState(2), 0xFFFFFFu);
  EXPECT_EQ(backgroundOfState(14), 0xFFFFFFu);
  // Column c maps to expected[c], plus 1 when descending; the states are not consecutive, so
  // column 1 is 2 while column 2 is 6.
  int32_t expected[] = {0, 2, 6, 8, 10, 12};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(sortStateOfColumn(column, false), expected[column]);
    EXPECT_EQ(sortStateOfColumn(column, true), expected[column] + 1);
  }
}

TEST(SongRules, TimeTexts) {
  // Minutes are not folded into hours: 4503 seconds are 75 minutes and 3 seconds, "75:03".
  EXPECT_EQ(songTimeText(4503), "75:03");
  EXPECT_EQ(songTimeText(3725), "62:05");
  EXPECT_EQ(songTimeText(7425), "123:45");
  EXPECT_EQ(songTimeText(9), "00:09");
  EXPECT_EQ(songTimeSeconds("75:03"), 4503);
  EXPECT_EQ(songTimeSeconds("123:45"), 7425);
  // Empty or unparsable text reads as 0 seconds.
  EXPECT_EQ(songTimeSeconds(""), 0);
  EXPECT_EQ(songTimeSeconds("garbage"), 0);
}

TEST(SongRules, SummaryCountsWholeMinutesAndSizeBounds) {
  SongItem a = row("75:03", 1000), b = row("123:45", 24);
  const SongItem* rows[] = {&a, &b};
  // 75:03 + 123:45 = 198:48, and 1024 bytes show as bytes.
  EXPECT_EQ(songSummaryText(rows, false, "songs"), "2 songs,  3:18:48,  1024.00 Byte");
  SongItem c = row("00:01", 1025);
  const SongItem* one[] = {&c};
  // 1025 bytes are past the byte bound, so the size shows as "1.00 KB".
  EXPECT_EQ(songSummaryText(one, false, "songs"), "1 songs,  0:00:01,  1.00 KB");
  // No rows give an empty text.
  EXPECT_EQ(songSummaryText({}, false, "songs"), "");
  // Phone rows count their size on disk; rows not on the PC are left out.
  SongItem p1 = row("01:00", 0, 2048), p2 = row("01:00", 0, 0);
  const SongItem* phone[] = {&p1, &p2};
  // Only p1 counts, with its 2048 bytes on disk; the phone summary shows no time.
  EXPECT_EQ(songSummaryText(phone, true, "songs"), "1 songs,  2.00 KB");
  // Each unit holds up to 1024 of the next smaller one: 1048576 bytes are still 1024.00 KB, and
  // one byte more gives 1.00 MB.
  EXPECT_EQ(sizeText(1048576), "1024.00 KB");
  EXPECT_EQ(sizeText(1048577), "1.00 MB");
  EXPECT_EQ(sizeText(1073741825.0), "1.00 GB");
}

TEST(SongRules, DateTextOnATwelveHourClock) {
  std::tm noon{};
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 7;
  noon.tm_hour = 12;
  noon.tm_min = 5;
  // -1 lets mktime decide daylight saving for the local time zone.
  noon.tm_isdst = -1;
  // Twelve noon shows as PM 00:05, on a clock that counts hours from 00 to 11.
  EXPECT_EQ(songDateText(std::mktime(&noon), "AM", "PM"), "2024-03-07 PM 00:05");
  noon.tm_hour = 9;
  noon.tm_min = 41;
  EXPECT_EQ(songDateText(std::mktime(&noon), "AM", "PM"), "2024-03-07 AM 09:41");
}

TEST(SongRules, SearchIsACaseBlindSubstringOfTheChosenField) {
  SongInfo band, abcs, other;
  band.artist = "ABC Band";
  abcs.artist = "The Abcs";
  other.artist = "Cab";
  other.path = "/music/abc.mp3";
  EXPECT_TRUE(songMatchesSearch(band, 3, "abc"));
  EXPECT_TRUE(songMatchesSearch(abcs, 3, "abc"));
  EXPECT_FALSE(songMatchesSearch(other, 3, "abc"));
  EXPECT_TRUE(songMatchesSearch(other, 0, "ABC"));  // file name
  EXPECT_TRUE(songMatchesSearch(other, 2, "ABC"));  // also the file name
  EXPECT_FALSE(songMatchesSearch(other, 1, "abc"));
  // An empty search text matches any song, here with field 5.
  EXPECT_TRUE(songMatchesSearch(other, 5, ""));
  SongInfo umlaut;
  umlaut.title = "Über";
  // The case-blind match also covers letters outside ASCII.
  EXPECT_TRUE(songMatchesSearch(umlaut, 1, "über"));
}

TEST(SongRules, NamesAndEndings) {
  EXPECT_EQ(fileNameOf("/a/b/c.mp3"), "c.mp3");
  EXPECT_EQ(folderOf("/a/b/c.mp3"), "/a/b/");
  EXPECT_EQ(fileNameOf("c.mp3"), "c.mp3");
  EXPECT_TRUE(hasMp3Ending("x.MP3"));
  // Only the last three letters are checked, so no dot is needed, and "p3" is too short to match.
  EXPECT_TRUE(hasMp3Ending("xmp3"));
  EXPECT_FALSE(hasMp3Ending("x.mp4"));
  EXPECT_FALSE(hasMp3Ending("p3"));
}

}  // namespace
