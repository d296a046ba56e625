/*
 * Tests the shared suite library: language texts, fonts per language, registry keys and help
 * pages, the message box and its hook, window messages across threads and processes, the
 * single-instance guard, port-problem texts and the light and dark skins. CommonTest makes sure
 * the Qt application exists and resets the message-box hook after each test. Tests outside it call
 * test::qtApp themselves when they need widgets. Message tests pump the event loop while another
 * thread or a child program sends, because handlers run only on the GUI thread.
 */
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "child_process.h"
#include "orin/common/html_help.h"
#include "orin/common/lang_text.h"
#include "orin/common/message_box.h"
#include "orin/common/orin_base_dialog.h"
#include "orin/common/port_problem.h"
#include "orin/common/registry_key.h"
#include "orin/common/single_instance.h"
#include "orin/common/skin_palette.h"
#include "orin/common/ui_fonts.h"
#include "orin/common/win_messages.h"
#include "orin/platform/window.h"
#include "qt_app.h"
#include "test_home.h"
#include "test_palettes.h"

namespace fs = std::filesystem;
using namespace orin;
using namespace orin::common;

namespace {

// Resetting the hook in the destructor keeps one test's next answer or last request from reaching
// the next test.
class CommonTest : public test::HomeTest {
 protected:
  CommonTest() { test::qtApp(); }
  ~CommonTest() override { MessageBoxHook::reset(); }
};

// --- language texts ----------------------------------------------------------

TEST_F(CommonTest, LanguageTextsComeFromTheProgramsSection) {
  const std::string file = home().file("Test.opt");
  test::writeFile(file,
                  "[OTHER]\nIDS_HELLO=wrong section\n"
                  "[TESTPROG]\nIDS_HELLO=Hello, world\nIDS_UTF=Gr\xC3\xBC\xC3\x9F"
                  "e\n");
  // Section and key names match regardless of case, and the same key under [OTHER] must not be
  // picked.
  const LangText lang(file, "testprog");
  EXPECT_TRUE(lang.fileExists());
  EXPECT_EQ(lang.text("IDS_HELLO"), "Hello, world");
  EXPECT_EQ(lang.text("ids_hello"), "Hello, world");
  EXPECT_EQ(lang.text("IDS_UTF"), QString::fromUtf8("Grüße"));
  EXPECT_EQ(lang.text("IDS_MISSING"), "");
}

TEST_F(CommonTest, MissingLanguageFileGivesEmptyTexts) {
  const LangText lang(home().file("absent.opt"), "TESTPROG");
  EXPECT_FALSE(lang.fileExists());
  EXPECT_EQ(lang.text("IDS_HELLO"), "");
}

TEST_F(CommonTest, LongLanguageTextIsCutToTheProgramsBuffer) {
  const std::string file = home().file("Long.opt");
  test::writeFile(file, "[P]\nIDS_LONG=" + std::string(2000, 'x') + "\n");
  // A 2000-character value comes back cut to 1299 characters.
  EXPECT_EQ(LangText(file, "P").text("IDS_LONG").size(), 1299);
}

// --- fonts -------------------------------------------------------------------

TEST(UiFontsTest, FontsFollowTheLanguageTable) {
  struct Case {
    int language;
    std::array<int, 3> heights;
    bool messageFace;
  } cases[] = {
      {1041, {12, 13, 13}, true},  {1049, {12, 13, 13}, true},  {3076, {12, 13, 13}, true},
      {11274, {12, 13, 13}, true}, {2052, {13, 13, 13}, true},  {1033, {15, 15, 15}, true},
      {5127, {15, 15, 15}, true},  {4108, {15, 15, 15}, true},  {1042, {15, 15, 15}, false},
      {0, {15, 15, 15}, false},    {1043, {15, 15, 15}, false},
  };
  // For each case, chooseUiFonts must give the listed three heights, and it must keep the face
  // passed in only where messageFace is true, otherwise giving Arial.
  for (const Case& c : cases) {
    const UiFonts fonts = chooseUiFonts(c.language, "Message Face");
    EXPECT_EQ(fonts.heights, c.heights) << c.language;
    EXPECT_EQ(fonts.face, c.messageFace ? "Message Face" : "Arial") << c.language;
  }
}

// --- registry and help ------------------------------------------------------

TEST_F(CommonTest, RegistryKeyReadsStringValuesWhileOpen) {
  // The value is written under the suite's common key so that the opened key below has something
  // to read.
  ASSERT_EQ(platform::registry::writeString(platform::Hive::LocalMachine, kSuiteCommonKey,
                                            "ProductDir", "/opt/suite/Common"),
            platform::kErrorSuccess);
  RegistryKey key;
  EXPECT_FALSE(key.open(platform::Hive::LocalMachine, "SOFTWARE\\Nobody"));
  EXPECT_EQ(key.readString("ProductDir"), std::nullopt);

  // Key path and value name both match regardless of case.
  ASSERT_TRUE(key.open(platform::Hive::LocalMachine, "software\\orin pc suite2\\COMMON"));
  EXPECT_EQ(key.readString("productdir"), "/opt/suite/Common");
  EXPECT_EQ(key.readString("Missing"), std::nullopt);
  // readText turns a missing value into "" where readString gives nullopt.
  EXPECT_EQ(key.readText("Missing"), "");
  key.close();
  // After close, every read gives nullopt, even for a value that exists.
  EXPECT_EQ(key.readString("ProductDir"), std::nullopt);
}

TEST_F(CommonTest, HelpTopicNamesAPageOfTheHelpFolder) {
  const fs::path help = home().path() / "Help";
  fs::create_directories(help);
  test::writeFile((help / "2_1.htm").string(), "<html></html>");
  test::writeFile((help / "suite.chm").string(), "");

  // A help folder and a file inside it both resolve to that folder, with the "::/" prefix dropped
  // from the topic.
  EXPECT_EQ(helpTopicPage(help.string(), "::/2_1.htm"), (help / "2_1.htm").string());
  EXPECT_EQ(helpTopicPage((help / "suite.chm").string(), "::/2_1.htm"),
            (help / "2_1.htm").string());
  // A missing page, a topic that climbs out through "..", and an empty help path all give "", and
  // openHelpTopic then returns false.
  EXPECT_EQ(helpTopicPage(help.string(), "::/9_9.htm"), "");
  EXPECT_EQ(helpTopicPage(help.string(), "::/../Help/2_1.htm"), "");
  EXPECT_EQ(helpTopicPage("", "::/2_1.htm"), "");
  EXPECT_FALSE(openHelpTopic(help.string(), "::/9_9.htm"));
}

// --- message box ----------------------------------------------------------

TEST_F(CommonTest, NextAnswerHookAnswersWithoutShowing) {
  // With a next answer set, ShowMessage returns it without a box and still records the request.
  MessageBoxHook::setNextAnswer(IDYES);
  EXPECT_EQ(ShowMessage("Caption", "Question?", MB_YESNO | MB_ICONQUESTION), IDYES);
  const auto request = MessageBoxHook::lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->caption, "Caption");
  EXPECT_EQ(request->text, "Question?");
  EXPECT_EQ(request->style, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(CommonTest, SecondMessageBoxWhileOneIsOpenReturnsMinusOne) {
  int nested = 0;
  QString shownCaption;
  QString shownText;
  // The timer fires inside the first box's modal loop, so the nested call happens while that box
  // is open.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<OrinMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shownCaption = box->windowTitle();
    shownText = box->findChild<QLabel*>("messageText")->text();
    MessageBoxHook::setNextAnswer(IDOK);  // must not be used while a box is open
    nested = ShowMessage("Second", "second box", MB_OK);
    // The No button is found by its object name and clicked, which ends the first box with IDNO.
    box->findChild<QPushButton*>(QStringLiteral("button%1").arg(IDNO))->click();
  });
  EXPECT_EQ(ShowMessage("First", "first box", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  EXPECT_EQ(nested, -1);
  EXPECT_EQ(shownCaption, "First");
  EXPECT_EQ(shownText, "first box");
  MessageBoxHook::reset();

  // Once closed, the next box shows again.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  // For an OK-only box, closing the window answers IDOK.
  EXPECT_EQ(ShowMessage("Third", "closed with the close button", MB_OK), IDOK);
}

// --- window messages ------------------------------------------------------

class BridgeDialog : public COrinBaseDialog {
 public:
  // mapMessage ties message number 1234 to OnTest, and every test below sends or posts that
  // number.
  BridgeDialog() { mapMessage(1234, &BridgeDialog::OnTest); }
  QThread* handlerThread = nullptr;
  std::vector<std::pair<platform::WParam, platform::LParam>> received;

  platform::LResult OnTest(platform::WParam w, platform::LParam l) {
    handlerThread = QThread::currentThread();
    received.emplace_back(w, l);
    // Returns the sum so the sender can check the answer: 40 and 2 give 42.
    return static_cast<platform::LResult>(w + l);
  }
};

TEST_F(CommonTest, MessageFromAnotherProcessRunsOnTheGuiThreadAndAnswers) {
  BridgeDialog dialog;
  ASSERT_TRUE(dialog.registerWindow("Bridge Test Window"));
  std::string output;
  // whilePumping keeps the event loop turning while the child runs, so the dialog can answer it on
  // the GUI thread.
  const int status = test::whilePumping<int>([&] {
    return test::runProgram(
        {test::program("orin-winmsg"), "send", "Bridge Test Window", "1234", "40", "2"}, &output);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "42\n");
  EXPECT_EQ(dialog.handlerThread, QThread::currentThread());

  // A message the map does not know is answered with 0.
  test::whilePumping<int>([&] {
    return test::runProgram({test::program("orin-winmsg"), "send", "Bridge Test Window", "999"},
                            &output);
  });
  // The same output string is reused, so "0\n" here shows the second answer.
  EXPECT_EQ(output, "0\n");
}

TEST_F(CommonTest, SendFromTheGuiThreadToItsOwnWindowRunsAtOnce) {
  BridgeDialog dialog;
  ASSERT_TRUE(dialog.registerWindow("Own Window"));
  platform::LResult result = 0;
  // From the GUI thread the handler runs at once, without the loop turning: 5 + 6 gives 11.
  ASSERT_TRUE(platform::sendMessage("Own Window", 1234, 5, 6, &result));
  EXPECT_EQ(result, 11);
  EXPECT_EQ(dialog.handlerThread, QThread::currentThread());
}

TEST_F(CommonTest, InProcessPostsArriveOnTheGuiThreadInOrder) {
  BridgeDialog dialog;
  ASSERT_TRUE(dialog.registerWindow("Bridge Post Window"));
  const platform::WindowHandle handle = dialog.messageHandle();
  ASSERT_NE(handle, 0u);
  // Posts from another thread are queued and arrive only once the loop is pumped, in posting
  // order.
  std::thread poster([handle] {
    for (platform::WParam i = 1; i <= 3; ++i) platform::postMessage(handle, 1234, i, 0);
  });
  poster.join();
  ASSERT_TRUE(test::pumpUntil([&] { return dialog.received.size() == 3; }));
  EXPECT_EQ(dialog.received[0].first, 1u);
  EXPECT_EQ(dialog.received[2].first, 3u);
  EXPECT_EQ(dialog.handlerThread, QThread::currentThread());
}

TEST_F(CommonTest, DialogClosesWhileAnotherProcessWaitsForItsAnswer) {
  auto dialog = std::make_unique<BridgeDialog>();
  ASSERT_TRUE(dialog->registerWindow("Closing Window"));
  // The sender waits; the GUI thread does not turn its loop but destroys the
  // dialog. The destruction must neither hang nor crash.
  test::ChildProcess sender(
      {test::program("orin-winmsg"), "send", "Closing Window", "1234", "1", "1"});
  // The 300 ms pause lets the child start its send before the dialog is destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dialog.reset();
  // Only a result of -1 fails here; the child's exact status is not checked.
  EXPECT_NE(sender.wait(std::chrono::seconds(10)), -1);
}

TEST_F(CommonTest, SecondInstanceBringsTheFirstForward) {
  SingleInstance first("COMMON_TEST_MUTEX");
  EXPECT_TRUE(first.isFirst());
  BridgeDialog dialog;
  ASSERT_TRUE(dialog.registerWindow("Forward Window"));
  // The dialog is minimised first so that bringing it forward has a visible effect to check.
  dialog.showMinimized();
  test::pumpUntil([&] { return dialog.isMinimized(); }, std::chrono::seconds(2));

  // The second guard uses the same mutex name, so it is not first. It brings the registered window
  // forward, which needs the loop to turn.
  const bool secondIsFirst = test::whilePumping<bool>([] {
    SingleInstance second("COMMON_TEST_MUTEX");
    if (!second.isFirst()) SingleInstance::bringForward("Forward Window");
    return second.isFirst();
  });
  EXPECT_FALSE(secondIsFirst);
  EXPECT_TRUE(test::pumpUntil([&] { return dialog.isVisible() && !dialog.isMinimized(); }));
}

}  // namespace

namespace {

using orin::common::describePortProblem;
using orin::platform::PortAccessDiagnosis;

TEST(PortProblemTest, EachCauseTellsWhatToDo) {
  // The third field is the group that the usermod advice names.
  PortAccessDiagnosis denied{
      PortAccessDiagnosis::Reason::NotPermitted, "/dev/ttyACM0", "dialout", {}};
  const QString deniedText = describePortProblem("COM7", denied);
  EXPECT_TRUE(deniedText.contains("COM7")) << deniedText.toStdString();
  EXPECT_TRUE(deniedText.contains("sudo usermod -aG dialout $USER")) << deniedText.toStdString();
  EXPECT_TRUE(deniedText.contains("log in again")) << deniedText.toStdString();

  PortAccessDiagnosis modemManager{
      PortAccessDiagnosis::Reason::HeldByModemManager, "/dev/ttyACM0", {}, {}};
  const QString mmText = describePortProblem("COM7", modemManager);
  EXPECT_TRUE(mmText.contains("ModemManager")) << mmText.toStdString();
  EXPECT_TRUE(mmText.contains("85-orin-phone.rules")) << mmText.toStdString();

  PortAccessDiagnosis held{
      PortAccessDiagnosis::Reason::HeldByProcesses, "/dev/ttyACM0", {}, {{42, "/usr/bin/minicom"}}};
  // A holding process is shown by its file name and id, not by its full path.
  EXPECT_TRUE(describePortProblem("COM7", held).contains("minicom (process 42)"));
  PortAccessDiagnosis unknown{PortAccessDiagnosis::Reason::Unknown, "/dev/ttyACM0", {}, {}};
  // With nothing known about the holder, the text lists "?".
  EXPECT_TRUE(describePortProblem("COM7", unknown).contains("using it: ?"));

  // A program's own language text replaces the English one.
  const QString own = describePortProblem("COM7", denied, [](const char* name) {
    return QString(name) == "IDS_PORT_DENIED" ? QString("%1|%2|%3") : QString();
  });
  // The replacement text's %1, %2 and %3 take the port name, the device and the group, in that
  // order.
  EXPECT_EQ(own, "COM7|/dev/ttyACM0|dialout");
}

}  // namespace

// --- skin palette --------------------------------------------------------------

TEST(SkinPaletteTest, SetFollowsTheDesktopPalette) {
  test::qtApp();
  const struct {
    const char* name;
    QPalette desktop;
    bool dark;
  } cases[] = {
      {"light desktop", test::lightDesktopPalette(), false},
      {"dark desktop", test::darkDesktopPalette(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SkinPalette skin = skinPaletteFor(c.desktop);
    EXPECT_EQ(skin.dark, c.dark);
    // Lightness below 128 counts as dark: window and panel follow the desktop, and the text takes
    // the opposite.
    EXPECT_EQ(skin.window.lightness() < 128, c.dark);
    EXPECT_EQ(skin.text.lightness() < 128, !c.dark);
    EXPECT_EQ(skin.panel.lightness() < 128, c.dark);
  }
}

TEST(SkinPaletteTest, StyleSheetRolesBecomeTheSetsColours) {
  const SkinPalette skin = darkSkinPalette();
  // Known @ roles become colour names, while an unknown one stays as written.
  EXPECT_EQ(resolveSkinStyleSheet(
                "QLabel { color: @error; background: @noticeBackground; } @unknown", skin),
            QString("QLabel { color: %1; background: %2; } @unknown")
                .arg(skin.error.name(), skin.noticeBackground.name()));
}

// Equal but for the rounding of a gradient.
bool nearly(const QColor& a, const QColor& b) {
  // Each channel may differ by at most 2.
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

class SkinnedDialog : public COrinBaseDialog {
 public:
  SkinnedDialog() {
    setBannerHeight(40);
    // The rule uses the @error role, which the dialog resolves against its current skin.
    addSkinStyleSheet("QLabel#problem { color: @error; font-weight: bold; }");
    resize(200, 100);
    // Counting starts from zero once the dialog is built, so only later theme changes count.
    changes = 0;
  }
  int changes = 0;

 protected:
  void themeChanged() override { ++changes; }
};

TEST_F(CommonTest, OpenDialogTakesTheDarkSkinWhenTheDesktopTurnsDark) {
  QApplication::setPalette(test::lightDesktopPalette());
  SkinnedDialog dialog;
  const SkinPalette light = lightSkinPalette(), dark = darkSkinPalette();
  EXPECT_EQ(dialog.palette().color(QPalette::Window), light.window);
  EXPECT_TRUE(dialog.styleSheet().contains("QLabel#problem { color: " + light.error.name()));
  // Pixel (5, 0) lies in the 40-pixel banner, and its top colour is compared loosely.
  EXPECT_TRUE(nearly(dialog.grab().toImage().pixelColor(5, 0), light.bannerTop));

  QApplication::setPalette(test::darkDesktopPalette());
  // processEvents delivers the palette change, which reskins the open dialog and calls
  // themeChanged once.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.skin().dark);
  EXPECT_EQ(dialog.changes, 1);
  EXPECT_EQ(dialog.palette().color(QPalette::Window), dark.window);
  EXPECT_EQ(dialog.palette().color(QPalette::Text), dark.text);
  EXPECT_TRUE(dialog.styleSheet().contains("QDialog { background: " + dark.window.name()));
  EXPECT_TRUE(dialog.styleSheet().contains("QLabel#problem { color: " + dark.error.name()));
  // No role placeholder may remain unresolved in the sheet.
  EXPECT_FALSE(dialog.styleSheet().contains("@"));
  const QImage shown = dialog.grab().toImage();
  EXPECT_TRUE(nearly(shown.pixelColor(5, 0), dark.bannerTop));
  // Pixel (5, 80) lies below the banner and shows the plain window colour.
  EXPECT_EQ(shown.pixelColor(5, 80), dark.window);

  QApplication::setPalette(test::lightDesktopPalette());
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.skin().dark);
  EXPECT_EQ(dialog.changes, 2);
  EXPECT_EQ(dialog.palette().color(QPalette::Window), light.window);
}

TEST_F(CommonTest, ChildrenKeepTheDialogsFontWhenTheSkinChanges) {
  QApplication::setPalette(test::lightDesktopPalette());
  SkinnedDialog dialog;
  auto* page = new QWidget(&dialog);
  auto* inherited = new QLabel("inherited", page);
  auto* problem = new QLabel("bold by the style sheet", page);
  problem->setObjectName("problem");
  auto* bold = new QLabel("bold", &dialog);
  bold->setFont(dialog.boldFont());
  dialog.show();
  QCoreApplication::processEvents();
  // The round trip to dark and back must not reset the children's fonts: the plain label keeps the
  // normal font, and both bold labels stay bold.
  QApplication::setPalette(test::darkDesktopPalette());
  QCoreApplication::processEvents();
  QApplication::setPalette(test::lightDesktopPalette());
  QCoreApplication::processEvents();
  EXPECT_EQ(inherited->font(), dialog.normalFont());
  EXPECT_EQ(problem->font(), dialog.boldFont());
  EXPECT_EQ(bold->font(), dialog.boldFont());
}
