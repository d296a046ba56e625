// Polyglot against the launcher's real catalogues, compiled by msgfmt.
#include "Polyglot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_home.h"

namespace {

namespace fs = std::filesystem;

const PolyglotStringTable kModule = {{112, "No Phone Connected"}, {117, "Vibo"}};

// Sets the locale variables for one test and restores them afterwards.
class LocaleTest : public orin::test::HomeTest {
 protected:
  LocaleTest() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleTest() override {
    for (const auto& [name, value] : saved_)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  static std::string catalogues() { return (fs::path(orin::test::binDir()) / "locale").string(); }

  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LocaleTest, TheUsersLanguageIsChosenAsGettextChoosesIt) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> environment;
    const char* language;
    const char* noPhone;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de", "Kein Telefon verbunden"},
      {{{"LANG", "de_AT.UTF-8@euro"}}, "de", "Kein Telefon verbunden"},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_CH.UTF-8"}}, "de", "Kein Telefon verbunden"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, "en", "No Phone Connected"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "it:de"}}, "de", "Kein Telefon verbunden"},
      // LANGUAGE counts only when the locale is not "C".
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, "en", "No Phone Connected"},
      {{}, "en", "No Phone Connected"},
  };
  for (const auto& c : cases) {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    CPolyglot polyglot(catalogues(), "Hubmate");
    EXPECT_EQ(polyglot.language(), c.language) << c.environment.size();
    EXPECT_EQ(polyglot.GetString("IDS_STATIC_NOCONNECT", 112, kModule), c.noPhone);
  }
}

TEST_F(LocaleTest, MissingTextsComeFromTheCallersTable) {
  setenv("LANG", "de_DE.UTF-8", 1);
  CPolyglot german(catalogues(), "Hubmate");
  // The German test catalogue has no text for Vibo: the English catalogue is
  // not consulted, the caller's own table answers.
  EXPECT_EQ(german.GetString("IDS_VIBO", 117, kModule), "Vibo");
  EXPECT_EQ(german.GetString("IDS_UNKNOWN", 999, kModule), "");

  CPolyglot nowhere(orin::test::TempHome().path() / "none", "Hubmate");
  EXPECT_EQ(nowhere.language(), "");
  EXPECT_EQ(nowhere.GetString("IDS_STATIC_NOCONNECT", 112, kModule), "No Phone Connected");
}

TEST_F(LocaleTest, ADamagedCatalogueIsPassedOverAndNeverCrashes) {
  const std::string english = orin::test::readFile(catalogues() + "/en/LC_MESSAGES/Hubmate.mo");
  ASSERT_FALSE(english.empty());
  auto whole = parseMessageCatalogue(english);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->at("IDS_PHONE_READY"), "is ready");
  EXPECT_EQ(whole->count(""), 0u) << "the header entry is no text";
  // Every cut of the file is either refused or read without reading past it.
  for (size_t length = 0; length < english.size(); length += 7)
    parseMessageCatalogue(std::string_view(english).substr(0, length));
  EXPECT_FALSE(parseMessageCatalogue(std::string_view(english).substr(0, english.size() / 2)));

  // A German catalogue that is damaged: German is wanted, English is used.
  const fs::path dir = home().path() / "locale";
  fs::create_directories(dir / "de/LC_MESSAGES");
  fs::create_directories(dir / "en/LC_MESSAGES");
  orin::test::writeFile((dir / "de/LC_MESSAGES/Hubmate.mo").string(), english.substr(0, 40));
  orin::test::writeFile((dir / "en/LC_MESSAGES/Hubmate.mo").string(), english);
  setenv("LANG", "de_DE.UTF-8", 1);
  CPolyglot polyglot(dir, "Hubmate");
  EXPECT_EQ(polyglot.language(), "en");
  EXPECT_EQ(polyglot.GetString("IDS_MENU_EXIT", 123, kModule), "Exit");
}

}  // namespace
