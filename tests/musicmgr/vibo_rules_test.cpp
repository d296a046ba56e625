// Rules of the music manager that need no window: the start argument, the
// notice text, the settings file and the latest-songs options.
#include <QDate>
#include <filesystem>

#include "app/notice_format.h"
#include "app/start_rules.h"
#include "orin/platform/profile.h"
#include "settings/app_settings.h"
#include "test_home.h"

namespace orin::test {
namespace {

using musicmgr::AppSettings;
namespace fs = std::filesystem;

// Exactly one argument is accepted. It may have one leading '-' or '/', and what follows must
// start with a lowercase "mu".
TEST(ViboStartArgumentTest, OneArgumentBeginningWithMuAfterOneDashOrSlash) {
  const struct {
    QStringList arguments;
    bool starts;
  } cases[] = {
      {{"mu"}, true},    {{"-mu"}, true},   {{"/mu"}, true},       {{"-music"}, true},
      {{"muzak"}, true}, {{}, false},       {{"mu", "mu"}, false}, {{"/xx"}, false},
      {{"Mu"}, false},   {{"--mu"}, false}, {{"//mu"}, false},     {{"m"}, false},
      {{""}, false},     {{"-"}, false},    {{" mu"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(musicmgr::isStartArgument(c.arguments), c.starts)
        << c.arguments.join('|').toStdString();
}

// The record is zero-initialised first, so any fields not set here, such as the text buffers,
// start empty.
FeryNotice notice(int32_t kind, intptr_t v1, intptr_t v2, float number) {
  FeryNotice n{};
  n.kind = kind;
  n.value1 = v1;
  n.value2 = v2;
  n.number = number;
  return n;
}

// The kind chooses which of value1, value2 and number are passed, in that order.
// FERY_NOTICE_V2_NUMBER, for example, gives 7 and then 2.5.
TEST(NoticeFormatTest, KindPicksTheValuesAndEachConversionIsCheckedAgainstItsValue) {
  FeryNotice texts = notice(FERY_NOTICE_V1_V2, 0, 0, 0);
  strcpy(texts.text1, "song.mp3");
  strcpy(texts.text2, "Memory Card");
  // Text values are pointers into the record's own text buffers.
  texts.value1 = reinterpret_cast<intptr_t>(texts.text1);
  texts.value2 = reinterpret_cast<intptr_t>(texts.text2);
  const FeryNotice numbers = notice(FERY_NOTICE_ALL, 3, 7, 2.5f);

  const struct {
    const FeryNotice* notice;
    int32_t kind;
    const char* format;
    const char* expected;
  } cases[] = {
      {&texts, FERY_NOTICE_V1_V2, "%s is on %s.", "song.mp3 is on Memory Card."},
      {&texts, FERY_NOTICE_VALUE2, "[%s]", "[Memory Card]"},
      {&numbers, FERY_NOTICE_ALL, "%d of %d, %.1f MB", "3 of 7, 2.5 MB"},
      {&numbers, FERY_NOTICE_NUMBER, "%5.2f%%", " 2.50%"},
      {&numbers, FERY_NOTICE_V2_NUMBER, "%03d/%g", "007/2.5"},
      // Mismatches print the value as text instead of reading memory.
      {&numbers, FERY_NOTICE_VALUE1, "%s files", "3 files"},
      {&texts, FERY_NOTICE_VALUE1, "%d files", "song.mp3 files"},
      {&numbers, FERY_NOTICE_NUMBER, "%d MB", "2.5 MB"},
      // More conversions than values: the rest stands as written.
      {&numbers, FERY_NOTICE_VALUE1, "%d and %s and %n", "3 and %s and %n"},
      {&numbers, FERY_NOTICE_PLAIN, "100%% done %d", "100% done %d"},
      {&numbers, 0x300, "%s", "%s"},
      {&numbers, FERY_NOTICE_VALUE1, "ends with %", "ends with %"},
  };
  for (const auto& c : cases) {
    // The record is copied for each case. The copy's pointers are reset so they point at the
    // copy's own buffers, not the original's.
    FeryNotice n = *c.notice;
    n.kind = c.kind;
    // Text values point into the record's own buffers.
    if (c.notice == &texts) {
      n.value1 = reinterpret_cast<intptr_t>(n.text1);
      n.value2 = reinterpret_cast<intptr_t>(n.text2);
    }
    EXPECT_EQ(musicmgr::formatNotice(c.format, musicmgr::noticeValues(n)).toStdString(), c.expected)
        << c.format;
  }
}

TEST(NoticeFormatTest, ATextValueIsReadOnlyWithinTheRecordsBuffer) {
  FeryNotice n = notice(FERY_NOTICE_VALUE1, 0, 0, 0);
  // With no terminator anywhere, the %s output stops after FERY_TEXT_MAX characters.
  memset(n.text1, 'x', sizeof n.text1);  // no terminator anywhere
  n.value1 = reinterpret_cast<intptr_t>(n.text1);
  EXPECT_EQ(musicmgr::formatNotice("%s", musicmgr::noticeValues(n)).size(), FERY_TEXT_MAX);
}

class ViboSettingsTest : public HomeTest {
 protected:
  std::string dir() const { return home().path().string(); }
  // Settings are read from and written to vibo.cfg in the home folder, and the main library is
  // named "Music Library".
  std::string cfg() const { return home().file("vibo.cfg"); }
  void store(const char* section, const char* key, const std::string& value) {
    platform::profile::writeString(cfg(), section, key, value);
  }
  AppSettings load() {
    AppSettings s;
    musicmgr::LoadSettings(s, dir(), "Music Library");
    return s;
  }
};

TEST_F(ViboSettingsTest, MissingFileGivesTheDefaultsAndMakesTheUploadFolder) {
  // With no file, the defaults are a volume of 50 and a latest-songs count of 100. The upload
  // folder orinupload is created in the program folder.
  const AppSettings s = load();
  EXPECT_EQ(s.windowRect, (musicmgr::WindowRect{0, 0, 0, 0}));
  EXPECT_EQ(s.random, 0);
  EXPECT_EQ(s.repeat, 0);
  EXPECT_EQ(s.volume, 50);
  EXPECT_EQ(s.latestSongCount, 100);
  EXPECT_EQ(s.latestLibName, "Music Library");
  EXPECT_EQ(s.searchTag, 0);
  EXPECT_EQ(s.addItemFolder, "");
  EXPECT_EQ(s.uploadPath, home().file("orinupload"));
  EXPECT_TRUE(fs::is_directory(s.uploadPath));
}

// Volume is clamped to 0..100. Text with no number reads as 0, leading digits are used ("77dB"
// gives 77), and overflow gives 100.
TEST_F(ViboSettingsTest, StoredValuesFollowTheReadingRules) {
  const struct {
    const char* section;
    const char* key;
    const char* stored;
    int32_t AppSettings::*field;
    int32_t expected;
  } cases[] = {
      {"PLAYER", "PLAYRE_VOLUME", "150", &AppSettings::volume, 100},
      {"PLAYER", "PLAYRE_VOLUME", "-3", &AppSettings::volume, 0},
      {"PLAYER", "PLAYRE_VOLUME", "loud", &AppSettings::volume, 0},
      {"PLAYER", "PLAYRE_VOLUME", "77dB", &AppSettings::volume, 77},
      {"PLAYER", "PLAYRE_VOLUME", "99999999999999999999", &AppSettings::volume, 100},
      {"PLAYER", "PLAYRE_RANDOM", "1", &AppSettings::random, 1},
      {"PLAYER", "PLAYRE_REPEAT", "2", &AppSettings::repeat, 2},
      {"PLAYER", "MINIPLAYE_MODE", "9", &AppSettings::miniPlayerMode, 9},
      {"LIBRARY", "LATESTSONG_COUNT", "-5", &AppSettings::latestSongCount, 100},
      {"LIBRARY", "LATESTSONG_COUNT", "0", &AppSettings::latestSongCount, 0},
      {"LIBRARY", "LATESTSONG_COUNT", "250", &AppSettings::latestSongCount, 250},
      {"LIBRARY", "LATESTSONG_MODIFY", "1", &AppSettings::latestSongModify, 1},
      {"LIST", "SEARCH_TAG", "6", &AppSettings::searchTag, 0},
      {"LIST", "SEARCH_TAG", "-1", &AppSettings::searchTag, 0},
      {"LIST", "SEARCH_TAG", "5", &AppSettings::searchTag, 5},
      {"WINDOW", "X2", "1234", nullptr, 0},
  };
  for (const auto& c : cases) {
    // The file is removed before each case, so only that one key is present.
    fs::remove(cfg());
    store(c.section, c.key, c.stored);
    const AppSettings s = load();
    if (c.field)
      EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.stored;
    else
      EXPECT_EQ(s.windowRect.right, 1234);
  }
}

TEST_F(ViboSettingsTest, KeysAreWrittenWithTheirHistoricSpellingsAndReadBack) {
  AppSettings s;
  s.windowRect = {10, 20, 910, 720};
  s.random = 1;
  s.repeat = 2;
  s.volume = 33;
  s.latestLibName = "Road Trip";
  s.latestSongDate = "20260101";
  s.latestSongCount = 0;
  s.searchTag = 3;
  s.addItemFolder = dir();
  s.uploadPath = dir();
  musicmgr::SaveSettings(s, dir());
  // The keys keep the spellings PLAYRE_ and MINIPLAYE_.
  EXPECT_EQ(platform::profile::readString(cfg(), "PLAYER", "PLAYRE_VOLUME", ""), "33");
  EXPECT_EQ(platform::profile::readString(cfg(), "PLAYER", "MINIPLAYE_MODE", ""), "0");
  // A latest count of 0 is written as 100, even though a stored 0 reads back as 0.
  EXPECT_EQ(platform::profile::readString(cfg(), "LIBRARY", "LATESTSONG_COUNT", ""), "100");
  const AppSettings back = load();
  EXPECT_EQ(back.windowRect, s.windowRect);
  EXPECT_EQ(back.random, 1);
  EXPECT_EQ(back.repeat, 2);
  EXPECT_EQ(back.latestLibName, "Road Trip");
  EXPECT_EQ(back.latestSongDate, "20260101");
  EXPECT_EQ(back.searchTag, 3);
  EXPECT_EQ(back.addItemFolder, dir());
  EXPECT_EQ(back.uploadPath, dir());
}

// Folders that no longer exist fall back: the add-item folder becomes empty, and the upload path
// goes back to orinupload.
TEST_F(ViboSettingsTest, FoldersThatAreGoneFallBack) {
  store("LIBRARY", "ADDITEM_FOLDER", home().file("gone"));
  store("OPTION", "UPLOAD_PATH", home().file("gone"));
  AppSettings s = load();
  EXPECT_EQ(s.addItemFolder, "");
  EXPECT_EQ(s.uploadPath, home().file("orinupload"));

  // A program folder where the default cannot be made: the home folder.
  const std::string blocked = home().file("blocked");
  writeFile(blocked, "a file, not a folder");
  // A file stands where the program folder's parent should be, so orinupload cannot be made, and
  // the upload path falls back to HOME.
  musicmgr::LoadSettings(s, blocked + "/sub", "Music Library");
  EXPECT_EQ(s.uploadPath, getenv("HOME"));

  store("OPTION", "UPLOAD_PATH", "/");
  // An upload path that exists, even "/", is kept as stored.
  EXPECT_EQ(load().uploadPath, "/");
}

TEST(LatestSongsOptionsTest, DateAndCountRules) {
  const QDate today(2026, 12, 13);
  // Only a valid "yyyyMMdd" date is used. Short text, a year below 1000, month 13, day 32, 30
  // February and letters all give today.
  EXPECT_EQ(musicmgr::latest_songs::initialDate("20250704", today), QDate(2025, 7, 4));
  for (const char* bad : {"", "2025", "09990101", "20251301", "20250132", "20250230", "abcdefgh"})
    EXPECT_EQ(musicmgr::latest_songs::initialDate(bad, today), today) << bad;

  // Counts above 30000 are cut to 30000, and 0 becomes 100. Negative counts pass through
  // unchanged.
  EXPECT_EQ(musicmgr::latest_songs::acceptedCount(50000), 30000);
  EXPECT_EQ(musicmgr::latest_songs::acceptedCount(0), 100);
  EXPECT_EQ(musicmgr::latest_songs::acceptedCount(-4), -4);
  EXPECT_EQ(musicmgr::latest_songs::acceptedCount(250), 250);

  AppSettings s;
  s.latestSongDate = "20250704";
  s.latestSongCount = 100;
  // An unchanged date and count leave the modified flag at 0.
  musicmgr::latest_songs::apply(s, QDate(2025, 7, 4), 100, "20250704", 100);
  EXPECT_EQ(s.latestSongModify, 0);
  // A changed count sets the modified flag to 1, and the stored count is capped at 30000.
  musicmgr::latest_songs::apply(s, QDate(2025, 7, 4), 50000, "20250704", 100);
  EXPECT_EQ(s.latestSongCount, 30000);
  EXPECT_EQ(s.latestSongModify, 1);
}

}  // namespace
}  // namespace orin::test
