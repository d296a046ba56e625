// The tray icon on a real X11 tray host (trayer) on a virtual display: the
// icon is embedded, closing the window keeps the launcher in the tray, the
// tray menu is built when it opens, Exit ends the launcher. Without a tray
// host, closing the window ends the launcher.
//
// Runs under xvfb-run (see CMakeLists.txt). With ORIN_SCREENSHOT_DIR set it
// also saves the window and the tray menu in a light and a dark palette.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleFactory>
#include <cstdlib>

#include "launcher_fixture.h"
#include "test_palettes.h"

namespace {

using namespace orin::launcher;
using orin::test::ChildProcess;
using orin::test::pumpUntil;

// A program of the PATH; "" when there is none.
std::string inPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin";
  for (size_t start = 0; start <= rest.size();) {
    const size_t end = std::min(rest.find(':', start), rest.size());
    const std::string candidate = rest.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

class LauncherTrayTest : public orin::test::LauncherTest {
 protected:
  static void SetUpTestSuite() {
    // A real display: the platform plugin is chosen before the application.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  }
};

TEST_F(LauncherTrayTest, WithoutATrayClosingTheWindowEndsTheLauncher) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host already runs";
  auto launcher = openLauncher(true);
  EXPECT_EQ(launcher->trayIcon(), nullptr);
  QSignalSpy ended(launcher.get(), &CHubmateDlg::ended);
  launcher->show();
  launcher->close();
  EXPECT_EQ(ended.count(), 1);
}

TEST_F(LauncherTrayTest, TheIconLivesInARealTrayAndItsMenuIsBuiltWhenItOpens) {
  const std::string trayerProgram = inPath("trayer");
  if (trayerProgram.empty()) GTEST_SKIP() << "trayer is not installed (scripts/install-deps)";
  ChildProcess trayer({trayerProgram, "--edge", "top", "--align", "right", "--widthtype", "pixel",
                       "--width", "120", "--height", "24", "--transparent", "false"});
  ASSERT_TRUE(pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
      << "trayer did not take the tray";
  registerPhone("COM77");
  auto launcher = openLauncher(true);
  ASSERT_NE(launcher->trayIcon(), nullptr);
  EXPECT_TRUE(launcher->trayIcon()->isVisible());
  // Embedded: the tray gave the icon a place on the screen.
  EXPECT_TRUE(pumpUntil([&] { return launcher->trayIcon()->geometry().isValid(); }));
  EXPECT_EQ(launcher->trayIcon()->toolTip(), "No Phone Connected");

  // Closing hides the window; the launcher stays in the tray.
  QSignalSpy ended(launcher.get(), &CHubmateDlg::ended);
  launcher->show();
  ASSERT_TRUE(pumpUntil([&] { return launcher->isVisible(); }));
  launcher->close();
  EXPECT_FALSE(launcher->isVisible());
  EXPECT_EQ(ended.count(), 0);

  // A phone connects; the tray's tip and the menu follow.
  launcher->sendMessage(WM_CHANGE_USB);
  EXPECT_EQ(launcher->trayIcon()->toolTip(), "TAVO M100 is ready");
  QMenu* menu = launcher->trayMenu();
  ASSERT_NE(menu, nullptr);
  menu->popup(QPoint(1000, 30));
  ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
  EXPECT_EQ(launcher->m_bTrayMenuArmed, 1);
  menu->hide();
  std::vector<QString> enabled;
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->isEnabled()) enabled.push_back(action->text());
  EXPECT_EQ(enabled.size(), 13u) << "every item, the phone being ready";

  launcher->OnCommand(kCmdExit);
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(launcher->trayIcon(), nullptr);
  EXPECT_EQ(config("PROG_SETTING", "MODEL"), "TAVO M100");
}

TEST_F(LauncherTrayTest, ScreenshotsInALightAndADarkPalette) {
  if (!orin::test::screenshotsWanted()) GTEST_SKIP() << "ORIN_SCREENSHOT_DIR is not set";
  const std::string trayerProgram = inPath("trayer");
  if (trayerProgram.empty()) GTEST_SKIP() << "trayer is not installed";
  ChildProcess trayer({trayerProgram, "--edge", "top", "--align", "right"});
  ASSERT_TRUE(pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  registerPhone("COM77");
  for (const auto& [name, palette] :
       {std::pair<const char*, QPalette>{"light", orin::test::lightDesktopPalette()},
        std::pair<const char*, QPalette>{"dark", orin::test::darkDesktopPalette()}}) {
    QApplication::setPalette(palette);
    auto launcher = openLauncher(true);
    launcher->sendMessage(WM_CHANGE_USB);
    launcher->OnShowdlg();
    pumpUntil([&] { return launcher->isActiveWindow(); }, std::chrono::seconds(2));
    orin::test::saveScreenshot(*launcher, std::string("launcher-window-") + name);
    launcher->OnGroupHeader(kGroupTool);
    orin::test::saveScreenshot(*launcher, std::string("launcher-window-tools-") + name);
    QMenu* menu = launcher->trayMenu();
    menu->popup(QPoint(1000, 30));
    ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
    orin::test::saveScreenshot(*menu, std::string("launcher-tray-menu-") + name);
    menu->hide();
    launcher->sendMessage(WM_CHANGE_DCON);
    orin::test::saveScreenshot(*launcher, std::string("launcher-window-nophone-") + name);
  }
  QApplication::setPalette(QPalette());
}

}  // namespace
