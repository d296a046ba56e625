// The song information dialog's rules and the dialog itself on real songs.
#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "mp3_corpus.h"
#include "orin/common/message_box.h"
#include "orin/common/program_text.h"
#include "orin/common/win_messages.h"
#include "qt_app.h"
#include "song_file_lock.h"
#include "tag_info_dlg.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::test;
using namespace orin::musicmgr;

namespace {

// The record holds seconds and bytes: 3725 s is 62 min 5 s, shown as 62:05, and 1048575 bytes
// divided by 1024 is 1023.999, shown truncated as 1023 KB.
TEST(TagView, ShowsTheFactsAsTheDialogDoes) {
  TagRecord record;
  record.path = "/music/rock/song.mp3";
  record.length = 3725;
  record.size = 1048575;
  record.genreNumber = 200;
  TagView view = tagViewOf(record);
  EXPECT_EQ(view.length, "62:05");
  EXPECT_EQ(view.size, "1023 KB");
  EXPECT_EQ(view.fileName, "song.mp3");
  // The folder keeps its trailing slash, so folder followed by fileName gives back the whole path.
  EXPECT_EQ(view.folder, "/music/rock/");
  // A genre number of 200, past the list, becomes 148, the same number as the Genre box's entry
  // count checked in the dialog test.
  EXPECT_EQ(view.fields.genre, 148);
}

class TagEditTest : public HomeTest {
 protected:
  void SetUp() override {
    qtApp();
    // Being static, the language text is loaded once and serves every test of the fixture.
    static orin::common::LangText lang(sourceDir() + "/lang/vibo.opt", "ORINMUSICSW");
    orin::common::setProgramLanguage(lang);
    orin::common::MessageBoxHook::reset();
    fs::path folder = home().path() / "Vibo";
    fs::create_directories(folder);
    fs::copy_file(binDir() + "/Tagsmith.so", folder / "Tagsmith.so");
    fs::copy_file(binDir() + "/id3tag_options.ini", folder / "id3tag_options.ini");
    tags = std::make_unique<TagService>(folder.string() + "/");
    song = home().file("song.mp3");
    // A 62-second song at a constant 128 kbit/s, which the dialog test expects to show as 01:02.
    writeMp3(song, Mp3Spec{MpegVersion::Mpeg1, 44100, false, {128}, 62});
  }
  std::unique_ptr<TagService> tags;
  std::string song;
};

TEST_F(TagEditTest, SavesOnlyChangesOfAFreeFileAndChecksTheReadBack) {
  TagFields opened;
  opened.genre = 148;
  // Tagsmith writes by renaming a new copy into place, so an unchanged inode shows that nothing
  // was written at all.
  struct stat before {};
  ::stat(song.c_str(), &before);
  EXPECT_EQ(saveTagEdit(*tags, song, opened, opened, nullptr), TagSaveResult::Unchanged);
  struct stat after {};
  ::stat(song.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "nothing written";

  TagFields edited = opened;
  edited.title = "Grüße";
  edited.year = "2003";
  edited.genre = 141;
  {
    // While another holder of the song's lock keeps it, saving refuses with InUse rather than
    // writing.
    SongFileLock playing(song);
    ASSERT_TRUE(playing.held());
    EXPECT_EQ(saveTagEdit(*tags, song, opened, edited, nullptr), TagSaveResult::InUse);
  }
  const TagRecord* saved = nullptr;
  // With the lock released the same edit saves, and saved points at the record read back, which
  // carries the name for genre number 141.
  ASSERT_EQ(saveTagEdit(*tags, song, opened, edited, &saved), TagSaveResult::Saved);
  EXPECT_STREQ(saved->title, "Grüße");
  EXPECT_STREQ(saved->genreName, "Christian Rock ");
  EXPECT_STREQ(saved->year, "2003");

  TagFields cleared = edited;
  cleared.genre = 500;  // no choice: no genre
  ASSERT_EQ(saveTagEdit(*tags, song, edited, cleared, &saved), TagSaveResult::Saved);
  EXPECT_STREQ(saved->genreName, "");

  ::chmod(song.c_str(), 0444);
  cleared.title = "Refused";
  // The file was made read-only above, so a real change now fails as WriteFailed.
  EXPECT_EQ(saveTagEdit(*tags, song, edited, cleared, nullptr), TagSaveResult::WriteFailed);
}

TEST_F(TagEditTest, DialogShowsTheSongAndHandsOnWhatWasSaved) {
  std::string savedTitle;
  CTagInfoDlg dialog(*tags, [&](const TagRecord& record) { savedTitle = record.title; });
  EXPECT_FALSE(dialog.Open(home().file("missing.mp3")));
  // A missing file fails to open, while the song's path with a trailing slash still opens.
  ASSERT_TRUE(dialog.Open(song + "/"));
  EXPECT_EQ(dialog.findChild<QLabel*>("Length")->text(), "01:02");
  EXPECT_EQ(dialog.findChild<QLabel*>("Bitrate")->text(), "128 kbit/s");
  EXPECT_EQ(dialog.findChild<QComboBox*>("Genre")->count(), 148);
  EXPECT_EQ(dialog.findChild<QComboBox*>("Genre")->currentIndex(),
            12);  // no genre in the file reads as Other
  // The screenshot is taken only when ORIN_SCREENSHOT_DIR names an output folder.
  if (const char* out = getenv("ORIN_SCREENSHOT_DIR")) {
    dialog.show();
    dialog.grab().save(QString("%1/song-information.png").arg(out));
  }

  dialog.findChild<QLineEdit*>("Title")->setText("New title");
  {
    SongFileLock playing(song);
    // The answer is queued before saving, so the failure message box returns at once instead of
    // waiting for a person.
    orin::common::MessageBoxHook::setNextAnswer(orin::common::IDOK);
    EXPECT_EQ(dialog.save(), TagSaveResult::InUse);
    auto shown = orin::common::MessageBoxHook::lastRequest();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, orin::common::LoadLangString("IDS_TAGEDIT_MODIFY_FAILED") + "\n" +
                               orin::common::LoadLangString("IDS_TAGEDIT_FILEACCESS_FAILED"));
  }
  EXPECT_EQ(dialog.save(), TagSaveResult::Saved);
  EXPECT_EQ(savedTitle, "New title");
  // Saving again without edits is Unchanged, so a successful save makes the saved fields the new
  // baseline.
  EXPECT_EQ(dialog.save(), TagSaveResult::Unchanged);
}

}  // namespace
