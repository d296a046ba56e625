// The per-phone settings folder, CHECK and DATA with their defaults, and
// what each digit means.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "orin/platform/profile.h"
#include "syncora_dlg.h"
#include "syncora_fixture.h"

namespace orin::test {
namespace {

using namespace syncora;
namespace fs = std::filesystem;

// The fixture points the application-data folder into the test home, so every settings file below
// lands under mirrorsync() and never in a real profile.
TEST_F(SyncoraTest, NewPhoneGetsItsOwnFolderWithTheDefaults) {
  writeDefaults("350000000000001");
  EXPECT_EQ(readCheck("350000000000001"), "1111");
  EXPECT_EQ(readData("350000000000001"), "00000000000000");
  // Reading the file through the profile API, not through readData, shows that writeDefaults
  // really wrote DATA into the per-IMEI SyncConfig.ini. The "?" fallback would show up if the key
  // were missing.
  EXPECT_EQ(platform::profile::readString(configFile("350000000000001"), "CONFIG", "DATA", "?"),
            "00000000000000");

  // Defaults only fill what is empty.
  writeCheck("350000000000001", "0101");
  // An empty DATA counts as unset, so the next writeDefaults refills it with the fourteen zeros
  // while the non-empty CHECK "0101" survives.
  writeData("350000000000001", "");
  writeDefaults("350000000000001");
  EXPECT_EQ(readCheck("350000000000001"), "0101");
  EXPECT_EQ(readData("350000000000001"), "00000000000000");

  // Another phone starts afresh; no phone uses the shared folder itself.
  EXPECT_EQ(readCheck("350000000000002"), "");
  // An empty identity maps to configFile(""), the shared file directly under mirrorsync().
  writeDefaults("");
  EXPECT_TRUE(fs::exists(configFile("")));

  // Every option parsed from kDefaultData is 0, matching the fourteen zero digits written above.
  const SyncOptions defaults = SyncOptions::fromData(kDefaultData);
  for (int option = 0; option < kOptionCount; ++option)
    EXPECT_EQ(defaults.value[option], 0) << option;
}

TEST_F(SyncoraTest, WithoutAnApplicationDataFolderTheXdgDataFolderIsUsed) {
  // With the AppData value removed from the registry, the settings path falls back to
  // XDG_DATA_HOME, which is pointed inside the test home.
  platform::registry::deleteValue(platform::Hive::CurrentUser, kShellFolders, "AppData");
  const std::string data = home().file("xdg-data");
  const char* previous = std::getenv("XDG_DATA_HOME");
  // The old value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  writeDefaults("35");
  EXPECT_TRUE(fs::exists(
      data + "/Orin Electronics/UMTS/Orin PC Suite 2/Orin Mirrorsync/35/SyncConfig.ini"));
  // Puts XDG_DATA_HOME back, or removes it, so later tests in the same process see the environment
  // as it was.
  previous ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST_F(SyncoraTest, AnIdentityThatIsNoFolderNameStaysInside) {
  // Each key is a traversal or a nested path, yet settingsFolder must still give a direct child of
  // mirrorsync(): ".." does not climb and "a/b" does not nest.
  for (const std::string key : {"..", ".", "../../x", "a/b"}) {
    SCOPED_TRACE(key);
    const fs::path folder = settingsFolder(key);
    EXPECT_EQ(folder.parent_path(), fs::path(mirrorsync()));
  }
}

TEST(SyncOptionsTest, DigitsAreReadSafelyAndWrittenFullLength) {
  const struct {
    const char* data;
    std::array<int, 3> first;  // the first three options as read
    const char* written;
  } cases[] = {
      {"00000000000000", {0, 0, 0}, "00000000000000"},
      {"12301251200121", {1, 2, 3}, "12301251200121"},
      {"12", {1, 2, kNoDigit}, "12000000000000"},
      {"", {kNoDigit, kNoDigit, kNoDigit}, "00000000000000"},
      {"a7", {'a' - '0', 7, kNoDigit}, "07000000000000"},
      {"000000000000001234", {0, 0, 0}, "00000000000000"},
  };
  // A short string reads its missing digits as kNoDigit and writes zeros for them. The letter 'a'
  // reads as 'a' - '0' (49) but is written as 0. Digits past the fourteenth are dropped when
  // written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const SyncOptions options = SyncOptions::fromData(c.data);
    EXPECT_EQ(options[ContactApplication], c.first[0]);
    EXPECT_EQ(options[ContactDirection], c.first[1]);
    EXPECT_EQ(options[ContactNameOrder], c.first[2]);
    EXPECT_EQ(options.toData(), c.written);
  }
  // "From today" and "only the tasks not finished" are the single digit 5.
  SyncOptions options = SyncOptions::fromData(kDefaultData);
  // The two 5s land at positions 5 and 10 of the fourteen digits.
  options[CalendarEntries] = kFromToday;
  options[TodoEntries] = kNotFinishedOnly;
  EXPECT_EQ(options.toData(), "00000500005000");
}

TEST(SyncOptionsTest, CheckBoxes) {
  // Only the character '1' checks a box. "1" leaves boxes 2 to 4 false, and "x2" checks nothing.
  EXPECT_EQ(checksFromValue("1010"), (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ(checksFromValue("1"), (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(checksFromValue("x2"), (std::array<bool, 4>{}));
  EXPECT_EQ(checkValue({false, true, true, false}), "0110");
}

TEST_F(SyncoraTest, SummaryNamesAndUnknownDigits) {
  EXPECT_EQ(applicationName(lang_, 0, false), "Evolution");
  EXPECT_EQ(applicationName(lang_, 1, false), "Thunderbird");
  // With the flag set, application 1 takes its name from the language file instead of the fixed
  // text.
  EXPECT_EQ(applicationName(lang_, 1, true), lang_.GetLangText(IDS_OUTLOOK_EXPRESS_VISTA));
  EXPECT_EQ(directionName(lang_, 0), "Synchronize both ways");
  EXPECT_EQ(directionName(lang_, 1), "Computer to phone");
  EXPECT_EQ(directionName(lang_, 2), "Phone to computer");
  // Unknown digits, including kNoDigit and the 49 from a letter, give an empty name rather than an
  // error.
  for (int unknown : {kNoDigit, 2, 3, 9, 'a' - '0'})
    EXPECT_EQ(applicationName(lang_, unknown, false), "") << unknown;
  for (int unknown : {kNoDigit, 3, 5, 9}) EXPECT_EQ(directionName(lang_, unknown), "") << unknown;
  // stringName maps a numeric resource id back to the text of its identifier.
  EXPECT_EQ(stringName(152), std::string("IDS_ERROR_LOAD_FILE"));
  EXPECT_EQ(stringName(163), std::string("IDS_APP_SYNCORA"));
  EXPECT_EQ(stringName(218), std::string("IDS_OUTLOOK_EXPRESS_VISTA"));
}

}  // namespace
}  // namespace orin::test
