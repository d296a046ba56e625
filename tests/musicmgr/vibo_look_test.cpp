// The main window with a real library, in light and dark palettes. With
// ORIN_SCREENSHOT_DIR set, each look is saved there as a PNG to be looked at.
#include <QTreeView>

#include "library/library_list.h"
#include "settings/latest_songs_dlg.h"
#include "test_palettes.h"
#include "ui/library_pane.h"
#include "ui/player_bar.h"
#include "ui/song_pane.h"
#include "ui/splash.h"
#include "vibo_fixture.h"

namespace orin::test {
namespace {

// Puts eight songs into the main library and adds three categories, so both the song pane and the
// library pane have rows to show.
void fillLibrary() {
  const char* songs[][5] = {
      {"Morning Light", "Anna Vell", "Harbour Days", "04:12", "Pop"},
      {"Paper Boats", "The Lanterns", "Small Rooms", "03:38", "Indie"},
      {"Night Drive", "Kira Moss", "Neon Coast", "05:01", "Electronic"},
      {"Blue Hour", "Sam Ortega Trio", "Late Set", "06:47", "Jazz"},
      {"Fields of Gold Dust", "Mira & the Pines", "Open Country", "03:55", "Folk"},
      {"Static Hearts", "Volt Avenue", "Signal", "03:21", "Rock"},
      {"Slow River", "Anna Vell", "Harbour Days", "04:44", "Pop"},
      {"Undertow", "Kira Moss", "Neon Coast", "04:09", "Electronic"}};
  std::vector<SongInfo> list;
  for (const auto& s : songs) {
    SongInfo song;
    // Each path is built as "/home/user/Music/<artist> - <title>.mp3".
    song.path = std::string("/home/user/Music/") + s[1] + " - " + s[0] + ".mp3";
    song.title = s[0];
    song.artist = s[1];
    song.album = s[2];
    song.time = s[3];
    song.genre = s[4];
    song.size = 4'000'000;
    song.playable = 1;
    list.push_back(song);
  }
  // The main library is stored under its translated name, because that is the name the program
  // looks up.
  DB_PutListInfo(common::LoadLangString("IDS_LIB_MAIN").toStdString(), list);
  DB_CreateCategory("Road Trip");
  DB_CreateCategory("Jazz Evenings");
  DB_CreateCategory("Workout");
}

class ViboLookTest : public ViboTest {
 protected:
  // Opens a fresh dialog and waits up to five seconds for it to become visible. It then handles
  // pending events so layout and painting are done before the screenshot.
  void shoot(const char* name) {
    auto* dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    dlg->show();
    pumpUntil([&] { return dlg->isVisible(); }, std::chrono::seconds(5));
    QCoreApplication::processEvents();
    // The roomy offscreen screen set up by ViboTest lets the window reach at least 830 by 600.
    EXPECT_GE(dlg->width(), 830);
    EXPECT_GE(dlg->height(), 600);
    saveScreenshot(*dlg, name);
    closeDialog();
  }
};

TEST_F(ViboLookTest, SplashAndLatestSongsOptions) {
  musicmgr::CSplashWnd splash;
  EXPECT_EQ(splash.size(), QSize(450, 230));
  saveScreenshot(splash, "vibo-splash");
  // The stored "20261201" must show up in the date field as 1 December 2026, and the count as the
  // text "250".
  settings_.latestSongDate = "20261201";
  settings_.latestSongCount = 250;
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? darkDesktopPalette() : lightDesktopPalette());
    musicmgr::CLatestSongsOptDlg options(settings_);
    options.show();
    EXPECT_EQ(options.dateEdit()->date(), QDate(2026, 12, 1));
    EXPECT_EQ(options.countEdit()->text(), "250");
    saveScreenshot(options, dark ? "vibo-latest-dark" : "vibo-latest-light");
  }
  // The light palette is restored so later tests do not start with dark colours.
  QApplication::setPalette(lightDesktopPalette());
}

TEST_F(ViboLookTest, LightAndDarkWindowsShowTheLibrary) {
  // The first dialog is opened to set up the database so fillLibrary can write to it. It is then
  // closed so each look starts a new dialog on the filled library.
  musicmgr::COrinMusicSWDlg* first = openDialog();
  ASSERT_NE(first, nullptr);
  fillLibrary();
  closeDialog();
  QApplication::setPalette(lightDesktopPalette());
  shoot("vibo-light");
  QApplication::setPalette(darkDesktopPalette());
  shoot("vibo-dark");
  QApplication::setPalette(lightDesktopPalette());
}

}  // namespace
}  // namespace orin::test
