// The music manager's start and end: arguments, single instance, language
// file, the database set-up paths on real files, window placement and the
// settings across restarts. The second start is the real Vibo program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "Ferrylink.h"
#include "app/vibo_app.h"
#include "child_process.h"
#include "library/library_list.h"
#include "orin/common/single_instance.h"
#include "orin/common/win_messages.h"
#include "orin/platform/profile.h"
#include "orin/platform/window.h"
#include "ui/player_bar.h"
#include "ui/skin.h"
#include "ui/splash.h"
#include "vibo_fixture.h"

namespace orin::test {
namespace {

namespace fs = std::filesystem;
using common::MessageBoxHook;

// Fixture helpers for the start tests: one lists the database files that were set aside, and the
// other collects the texts of the message boxes that were shown.
class ViboStartTest : public ViboTest {
 protected:
  // Looks only at the top level of dir() and returns the full paths whose file names begin with
  // "vibo.db.damaged-". The recovery test expects exactly one such file, and the tests that keep
  // the database expect none.
  std::vector<std::string> damagedFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir()))
      if (entry.path().filename().string().starts_with("vibo.db.damaged-"))
        found.push_back(entry.path().string());
    return found;
  }
  // Returns every request that MessageBoxHook recorded, in the order recorded, as std::string. A
  // test can then compare the whole sequence of messages, or check that no message box appeared.
  static std::vector<std::string> requestTexts() {
    std::vector<std::string> texts;
    for (const auto& r : MessageBoxHook::requests()) texts.push_back(r.text.toStdString());
    return texts;
  }
};

// Each argument list here is refused: no arguments, "/xx", two words, or "Music". Each time the
// real binary must exit with status 0 and print nothing. No vibo.cfg may appear beside the
// binaries afterwards.
TEST_F(ViboStartTest, WrongArgumentsEndTheRealProgramSilently) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/xx"}, {"mu", "mu"}, {"Music"}}) {
    std::vector<std::string> argv{program("Vibo")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    EXPECT_EQ(runProgram(argv, &output, std::chrono::seconds(30)), 0);
    EXPECT_EQ(output, "");
  }
  EXPECT_FALSE(fs::exists(fs::path(binDir()) / "vibo.cfg"));
}

// An empty folder as the resource folder means there is no language file. The hook answers IDOK so
// the start can end. The absent vibo.db shows that the check came before any database set-up.
TEST_F(ViboStartTest, MissingLanguageFileIsReportedBeforeAnyWindow) {
  const fs::path empty = home().path() / "nolang";
  fs::create_directories(empty);
  MessageBoxHook::setNextAnswer(common::IDOK);
  EXPECT_EQ(musicmgr::runVibo({"-music"}, empty.string(), {0}), 0);
  ASSERT_TRUE(MessageBoxHook::lastRequest());
  EXPECT_EQ(MessageBoxHook::lastRequest()->caption, "Vibo");
  EXPECT_EQ(MessageBoxHook::lastRequest()->text,
            "Can not find Vibo language resource file.\n\nCan not start Vibo !!");
  EXPECT_EQ(MessageBoxHook::lastRequest()->style, common::MB_ICONEXCLAMATION);
  EXPECT_FALSE(fs::exists(empty / "vibo.db"));
}

// The first file has only the title and no library keys. The second has both library keys but no
// title. Each must give the same "incomplete" message and leave no vibo.db behind.
TEST_F(ViboStartTest, LanguageFileWithoutTheLibraryNamesIsReported) {
  const fs::path partial = home().path() / "partial";
  fs::create_directories(partial);
  for (const char* texts : {"[ORINMUSICSW]\nIDS_APP_TITLE=Vibo\n",
                            "[ORINMUSICSW]\nIDS_LIB_MAIN=Songs\nIDS_LIB_LATEST=Songs\n"}) {
    writeFile((partial / "vibo.opt").string(), texts);
    // The hook is reset every round, so lastRequest and the queued answer belong to this round's
    // start only.
    MessageBoxHook::reset();
    MessageBoxHook::setNextAnswer(common::IDOK);
    EXPECT_EQ(musicmgr::runVibo({"mu"}, partial.string(), {0}), 0);
    ASSERT_TRUE(MessageBoxHook::lastRequest());
    EXPECT_EQ(MessageBoxHook::lastRequest()->text,
              "Vibo language resource file is incomplete.\n\nCan not start Vibo !!");
    EXPECT_FALSE(fs::exists(partial / "vibo.db"));
  }
}

// This process takes the Vibo mutex itself, so the copied program is the second start. That
// program must restore the minimized dialog and exit with 0, and shutdownCount staying 0 shows the
// dialog was not closed.
TEST_F(ViboStartTest, SecondStartRestoresTheFirstWindowAndEnds) {
  common::SingleInstance first(musicmgr::kViboMutex);
  ASSERT_TRUE(first.isFirst());
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  dlg->show();
  dlg->showMinimized();
  // The test waits until the window is really minimized, so that "no longer minimized" below can
  // only come from the second start.
  pumpUntil([&] { return dlg->isMinimized(); }, std::chrono::seconds(2));
  // The second start runs from a copy in the program folder, as installed.
  fs::copy_file(program("Vibo"), fs::path(dir()) / "Vibo");
  const std::string second = (fs::path(dir()) / "Vibo").string();
  // The child runs inside whilePumping, so this process keeps handling events while it waits for
  // the child's exit status.
  EXPECT_EQ(whilePumping<int>([&] { return runProgram({second, "-music"}); }), 0);
  EXPECT_TRUE(pumpUntil([&] { return !dlg->isMinimized(); }));
  EXPECT_EQ(dlg->shutdownCount(), 0);
}

// The test starts the installed copy and waits up to 60 s for "connect toggle" in the debug log,
// then stops the program. It must exit normally with 0, having written the volume "50" under
// PLAYER.
TEST_F(ViboStartTest, TerminatedProgramClosesAndSavesItsSettings) {
  fs::copy_file(program("Vibo"), fs::path(dir()) / "Vibo");
  ChildProcess vibo({(fs::path(dir()) / "Vibo").string(), "mu"});
  // Set up once it has asked to connect.
  ASSERT_TRUE(pumpUntil([&] { return debugLog().find("connect toggle") != std::string::npos; },
                        std::chrono::seconds(60)));
  const int status = vibo.stop(std::chrono::seconds(30));
  // stop returns a wait status, so a death by signal fails the test just as a nonzero exit would.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(platform::profile::readString(cfgPath(), "PLAYER", "PLAYRE_VOLUME", ""), "50");
}

// A message sent to the window named by IDS_APP_TITLE must be answered with kInstanceAnswer.
// activatePreviousInstance with an empty argument must then find the window.
TEST_F(ViboStartTest, TheWindowAnswersTheInstanceQuestion) {
  ASSERT_NE(openDialog(), nullptr);
  const std::string title = text("IDS_APP_TITLE").toStdString();
  platform::LResult answer = 0;
  EXPECT_TRUE(whilePumping<bool>(
      [&] { return platform::sendMessage(title, musicmgr::WM_CHECK_INSTANCE, 0, 0, &answer); }));
  EXPECT_EQ(answer, musicmgr::kInstanceAnswer);
  EXPECT_TRUE(whilePumping<bool>([&] { return musicmgr::activatePreviousInstance(""); }));
}

// This runs twice, once with the bad file writable and once read-only. Each time the start must
// succeed with the database ready, the bad bytes moved unchanged into exactly one set-aside file,
// and no message shown.
TEST_F(ViboStartTest, DamagedDatabaseIsSetAsideAndAFreshOneMade) {
  for (bool readOnly : {false, true}) {
    DB_SetDBFilename(home().file("elsewhere.db"));
    // The side files with -wal and -shm suffixes are removed too, so only the planted bytes make
    // up the database.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dbPath() + suffix);
    writeFile(dbPath(), std::string(8192, '\x5a') + "not a database");
    if (readOnly) fs::permissions(dbPath(), fs::perms::owner_read);
    bool started = false;
    openDialog(&started);
    ASSERT_TRUE(started);
    EXPECT_EQ(DB_GetDBState(), DB_STATE_READY);
    const auto aside = damagedFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), std::string(8192, '\x5a') + "not a database");
    EXPECT_TRUE(requestTexts().empty());
    closeDialog();
    // Deleting the set-aside copy lets the next round expect exactly one again.
    fs::remove(aside[0]);
  }
}

// An open-file-description read lock makes the file busy. The start must then fail and leave the
// file in place, not set aside. It must show two messages in order: the access failure naming
// vibo.db, then the init failure.
TEST_F(ViboStartTest, DamagedDatabaseHeldByAnotherProgramIsKept) {
  writeFile(dbPath(), "garbage that is no database at all");
  const int fd = ::open(dbPath().c_str(), O_RDWR);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  // One IDOK is queued for each of the two expected message boxes.
  MessageBoxHook::setNextAnswers(common::IDOK, 2);
  // Preset to true, so the EXPECT_FALSE below proves that openDialog wrote false.
  bool started = true;
  openDialog(&started);
  ::close(fd);
  EXPECT_FALSE(started);
  EXPECT_EQ(requestTexts(),
            (std::vector<std::string>{
                (text("IDS_TAGEDIT_FILEACCESS_FAILED") + "\n[vibo.db]").toStdString(),
                text("IDS_MSG_DB_INIT_FAILED").toStdString()}));
  EXPECT_EQ(readFile(dbPath()), "garbage that is no database at all");
  EXPECT_TRUE(damagedFiles().empty());
}

// dbPath becomes a symlink into a folder that does not exist. The start must fail with the single
// "unavailable" message, leave the link as it is and set nothing aside.
TEST_F(ViboStartTest, DatabaseThatCannotBeReachedNowIsKeptAndReported) {
  fs::create_symlink(home().file("unplugged-disk/vibo.db"), dbPath());
  MessageBoxHook::setNextAnswers(common::IDOK, 2);
  bool started = true;
  openDialog(&started);
  EXPECT_FALSE(started);
  EXPECT_EQ(requestTexts(), std::vector<std::string>{text("IDS_MSG_DB_UNAVAILABLE").toStdString()});
  EXPECT_TRUE(fs::is_symlink(dbPath()));
  EXPECT_TRUE(damagedFiles().empty());
}

// The category created in the first run must show at list index 2 after reopening read-only. No
// set-aside file may appear.
TEST_F(ViboStartTest, ValidReadOnlyDatabaseOpensAsItIs) {
  ASSERT_NE(openDialog(), nullptr);
  DB_CreateCategory("Road Trip");
  closeDialog();
  fs::permissions(dbPath(), fs::perms::owner_read);
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->libraryList().itemText(2), "Road Trip");
  EXPECT_TRUE(damagedFiles().empty());
}

// Each case writes the saved rectangle as X1, Y1, X2, Y2. The size is right-left by bottom-top.
// {40,30,740,530} gives 700x500, below the 830x600 minimum, so the window takes the minimum and is
// centred. {50,40,950,690} gives 900x650, placed at 50,40. All zeros gives the minimum, centred.
TEST_F(ViboStartTest, WindowPlacementFromTheSavedRectangle) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    musicmgr::WindowRect saved;
    bool centred;
    QSize size;
  } cases[] = {
      {{40, 30, 740, 530}, true, {830, 600}},
      {{50, 40, 950, 690}, false, {900, 650}},
      {{0, 0, 0, 0}, true, {830, 600}},
  };
  for (const auto& c : cases) {
    platform::profile::writeString(cfgPath(), "WINDOW", "X1", std::to_string(c.saved.left));
    platform::profile::writeString(cfgPath(), "WINDOW", "Y1", std::to_string(c.saved.top));
    platform::profile::writeString(cfgPath(), "WINDOW", "X2", std::to_string(c.saved.right));
    platform::profile::writeString(cfgPath(), "WINDOW", "Y2", std::to_string(c.saved.bottom));
    // settings_ is cleared so openDialog reads the rectangle just written rather than the previous
    // case's values.
    settings_ = {};
    auto* dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->size(), c.size);
    EXPECT_EQ(dlg->minimumSize(), QSize(830, 600));
    EXPECT_EQ(dlg->maximumSize(), screen.size());  // the monitor's work area
    if (c.centred)
      EXPECT_EQ(dlg->pos(), screen.center() - QPoint(c.size.width() / 2, c.size.height() / 2));
    else
      EXPECT_EQ(dlg->pos(), QPoint(c.saved.left, c.saved.top));
    closeDialog();
  }
}

// The first open creates a category. The second changes the size, position, shown library, random,
// repeat and volume. The third must bring all of them back.
TEST_F(ViboStartTest, SettingsAndTheShownLibrarySurviveARestart) {
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  DB_CreateCategory("Road Trip");
  closeDialog();

  dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  dlg->resize(1000, 700);
  dlg->move(60, 50);
  // Index 2 is where the "Road Trip" category shows.
  dlg->libraryList().SelectItem(2, false);
  dlg->playerBar()->randomButton()->click();
  dlg->playerBar()->repeatButton()->click();
  // Repeat is clicked twice and random once, which the restart checks expect as 2 and 1.
  dlg->playerBar()->repeatButton()->click();
  dlg->sendMessage(musicmgr::WM_SLIDER_RELEASED, musicmgr::IDC_SLIDER_VOLUME, 72);
  // A notice with 10 follows the release with 72. The saved value read after closing must still be
  // "72".
  dlg->sendMessage(musicmgr::WM_SLIDER_NOTICE, musicmgr::IDC_SLIDER_VOLUME, 10);
  dlg->reject();
  dlg->done(0);  // the destroy handler's second pass
  // After reject and done(0), shutdownCount is 1, so the two closes run the shutdown only once.
  EXPECT_EQ(dlg->shutdownCount(), 1);
  closeDialog();
  EXPECT_EQ(platform::profile::readString(cfgPath(), "PLAYER", "PLAYRE_VOLUME", ""), "72");

  settings_ = {};
  dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->size(), QSize(1000, 700));
  EXPECT_EQ(dlg->pos(), QPoint(60, 50));
  EXPECT_EQ(settings_.random, 1);
  EXPECT_EQ(settings_.repeat, 2);
  EXPECT_EQ(dlg->playerBar()->volumeSlider()->GetPos(), 72);
  // The first bitmap of the random button must be the "on" skin image, matching settings_.random
  // of 1.
  EXPECT_EQ(dlg->playerBar()->randomButton()->bitmaps()[0], musicmgr::skin_ids::kRandomOn[0]);
  EXPECT_EQ(dlg->libraryList().libName(), "Road Trip");
}

TEST_F(ViboStartTest, StartBindsTheTransferLibraryAndAsksToConnect) {
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  // Opening the dialog must log a connect toggle request with 0 and not show the splash.
  EXPECT_NE(debugLog().find("[VIBO] connect toggle 0"), std::string::npos);
  EXPECT_FALSE(dlg->splashShown());
}

// A space key 50 ms after the start must end waitShown and hide the splash; the 60 s limit only
// bounds the wait.
TEST_F(ViboStartTest, AKeyPressClosesTheSplashEarly) {
  musicmgr::CSplashWnd splash;
  QTimer::singleShot(50, &splash, [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&splash, &key);
  });
  splash.waitShown(60000);  // returns at the key press, long before this
  EXPECT_FALSE(splash.isVisible());
}

// wParam carries the language key as a C string, and lParam carries a FeryNotice. The shown text
// is that key's text formatted with the notice's file name, under the app title.
TEST_F(ViboStartTest, NoticeRequestShowsTheFormattedLanguageText) {
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  FeryNotice notice{};
  notice.kind = FERY_NOTICE_VALUE1;
  strcpy(notice.text1, "song.mp3");
  // value1 holds the address of text1, so the formatting reads the file name through it.
  notice.value1 = reinterpret_cast<intptr_t>(notice.text1);
  MessageBoxHook::setNextAnswer(common::IDOK);
  EXPECT_EQ(dlg->sendMessage(musicmgr::WM_SHOW_NOTICE,
                             reinterpret_cast<platform::WParam>("IDS_FM_ERROR_FILE_OPEN"),
                             reinterpret_cast<platform::LParam>(&notice)),
            0);
  EXPECT_EQ(MessageBoxHook::lastRequest()->text, "song.mp3 could not be opened.");
  EXPECT_EQ(MessageBoxHook::lastRequest()->caption, text("IDS_APP_TITLE"));
  // An agent notice without a phone changes nothing and shows nothing.
  MessageBoxHook::reset();
  // A line-lost agent notice with lParam 0 must show no message box.
  dlg->sendMessage(musicmgr::WM_AGENT_NOTICE, FERY_AGENT_LINE_LOST, 0);
  EXPECT_FALSE(MessageBoxHook::lastRequest());
}

}  // namespace
}  // namespace orin::test
