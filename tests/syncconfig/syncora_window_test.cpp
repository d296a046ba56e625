// The main window, the Advanced dialog, the connector call and the result
// viewer, driven through their widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>

#include "advanced_dlg.h"
#include "child_process.h"
#include "link_core.h"
#include "orin/common/message_box.h"
#include "orin/common/win_messages.h"
#include "orin/platform/profile.h"
#include "orin/platform/window.h"
#include "qt_app.h"
#include "result_dlg.h"
#include "syncora_dlg.h"
#include "syncora_fixture.h"
#include "test_palettes.h"

namespace orin::test {
namespace {

using namespace syncora;
namespace fs = std::filesystem;

// The IMEI that names the per-phone settings folder for every test in this file.
constexpr const char* kImei = "351234567890123";

class SyncoraWindowTest : public SyncoraTest {
 protected:
  // Runs before any dialog is built. Clearing the hook makes lastRequest() report only boxes from
  // this test. The defaults give every test CHECK "1111" and fourteen zero DATA digits.
  SyncoraWindowTest() {
    qtApp();
    common::MessageBoxHook::reset();
    writeDefaults(kImei);
  }

  template <class Widget = QPushButton>
  static Widget* child(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Chooses the list entry whose value is the given one, as the user does.
  static void choose(QComboBox* list, int value) {
    // findData looks up an item's user data, the option digit, rather than its row, so the test
    // need not know the list order.
    const int index = list->findData(value);
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user picks. Emitting it by
    // hand runs the handlers a real choice would.
    emit list->activated(index);
  }

  std::string programDir() const { return home().file("program"); }

  // Opens the Advanced dialog (modal over the main window), chooses the memo
  // direction and ends it with the button.
  static void advancedChoice(CSyncoraDlg& dialog, int memoDirection, const char* button) {
    // openAdvanced runs the modal dialog's own event loop and returns only after the dialog
    // closes. The choice is therefore queued on a zero timer that fires inside that loop, and it
    // waits until the active modal widget is a CAdvancedDlg.
    QTimer::singleShot(0, &dialog, [=] {
      ASSERT_TRUE(
          pumpUntil([] { return qobject_cast<CAdvancedDlg*>(QApplication::activeModalWidget()); }));
      auto* advanced = qobject_cast<CAdvancedDlg*>(QApplication::activeModalWidget());
      choose(advanced->findChild<QComboBox*>("memoDirection"), memoDirection);
      // "buttonOk" keeps the choice and "buttonCancel" drops it.
      advanced->findChild<QPushButton*>(button)->click();
    });
    dialog.openAdvanced();
  }
};

TEST_F(SyncoraWindowTest, MainWindowShowsTheSettingsAndOkSavesTheChecks) {
  writeCheck(kImei, "1010");
  writeData(kImei, "12000001221200");
  // The helper process opens the launcher window that the dialog notifies, and prints each message
  // it receives as a line.
  ChildProcess launcher({program("orin-winmsg"), "listen", "Orin PC Suite"});
  ASSERT_TRUE(pumpUntil([] { return platform::findWindow("Orin PC Suite"); }));

  // A fresh dialog is built on each pass. Accepted must save the changed checks, Rejected must
  // leave CHECK untouched, and both passes must notify the launcher.
  for (int result : {QDialog::Accepted, QDialog::Rejected}) {
    SCOPED_TRACE(result);
    CSyncoraDlg dialog(lang_, kImei, programDir());
    EXPECT_TRUE(platform::findWindow("SYNCORA", "Syncora"));
    // CHECK "1010" maps onto contacts, calendar, to-do and memo in that order.
    EXPECT_TRUE(child<QCheckBox>(dialog, "checkContacts")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, "checkCalendar")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog, "checkTodo")->isChecked());
    // DATA's first two digits, 1 and 2, give the contact application and direction labels.
    EXPECT_EQ(child<QLabel>(dialog, "pimContacts")->text(), "PIM : Thunderbird");
    EXPECT_EQ(child<QLabel>(dialog, "directionContacts")->text(), "Direction : Phone to computer");
    EXPECT_EQ(child<QLabel>(dialog, "pimCalendar")->text(), "PIM : Evolution");
    EXPECT_EQ(child<QLabel>(dialog, "directionTodo")->text(), "Direction : Phone to computer");
    // The memo application 2 has no name.
    EXPECT_EQ(child<QLabel>(dialog, "pimMemo")->text(), "PIM : ");
    EXPECT_EQ(child<QLabel>(dialog, "directionMemo")->text(), "Direction : Synchronize both ways");
    // Checking memo and unchecking contacts turns "1010" into "0011" when the dialog is accepted.
    child<QCheckBox>(dialog, "checkMemo")->setChecked(true);
    child<QCheckBox>(dialog, "checkContacts")->setChecked(false);
    dialog.done(result);
    EXPECT_EQ(readCheck(kImei), result == QDialog::Accepted ? "0011" : "1010");
    // Resets CHECK so the Rejected pass starts from the same "1010".
    writeCheck(kImei, "1010");
    auto line = launcher.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(line);
    // The line carries the closed-message id and two zero parameters.
    EXPECT_EQ(*line, std::to_string(kSyncoraClosed) + " 0 0");
  }
  // Closing the window tells the launcher too.
  {
    // close() on a shown window, rather than done(), must still send the same notice.
    CSyncoraDlg dialog(lang_, kImei, programDir());
    dialog.show();
    dialog.close();
    EXPECT_EQ(launcher.readLine(std::chrono::seconds(20)).value_or(""),
              std::to_string(kSyncoraClosed) + " 0 0");
  }
}

TEST_F(SyncoraWindowTest, AdvancedPagesFollowTheirRules) {
  // The last argument is left empty; with default data every option is 0.
  CAdvancedDlg dialog(lang_, SyncOptions::fromData(kDefaultData), {});
  EXPECT_EQ(dialog.currentPage(), 0);
  // The page buttons switch the visible page, and currentPage reports its index.
  child(dialog, "page3")->click();
  EXPECT_EQ(dialog.currentPage(), 3);

  auto* contactProperties = child(dialog, "properties0");
  auto* calendarProperties = child(dialog, "properties1");
  auto* todoProperties = child(dialog, "properties2");
  auto* memoProperties = child(dialog, "properties3");
  auto* fromToday = child<QRadioButton>(dialog, "calendarEntries5");
  auto* notFinished = child<QRadioButton>(dialog, "todoEntries5");
  EXPECT_TRUE(contactProperties->isEnabled());
  EXPECT_FALSE(calendarProperties->isHidden());
  EXPECT_FALSE(todoProperties->isHidden());
  EXPECT_FALSE(memoProperties->isHidden());
  // Under the default direction 0, synchronizing both ways, the two digit-5 choices are disabled
  // because they need the PC-to-phone direction.
  EXPECT_FALSE(fromToday->isEnabled());
  EXPECT_FALSE(notFinished->isEnabled());
  EXPECT_EQ(child<QComboBox>(dialog, "calendarApplication")->count(), 1);

  // The same application value disables the contact properties button but hides the to-do and memo
  // ones.
  choose(child<QComboBox>(dialog, "contactApplication"), kOutlookExpress);
  EXPECT_FALSE(contactProperties->isEnabled());
  choose(child<QComboBox>(dialog, "todoApplication"), kOutlookExpress);
  EXPECT_TRUE(todoProperties->isHidden());
  choose(child<QComboBox>(dialog, "memoApplication"), kOutlookExpress);
  EXPECT_TRUE(memoProperties->isHidden());

  // "From today" only from the PC to the phone; leaving that direction
  // disables the choice but keeps it.
  choose(child<QComboBox>(dialog, "calendarDirection"), kPcToPhone);
  ASSERT_TRUE(fromToday->isEnabled());
  fromToday->click();
  // Leaving PC-to-phone disables the radio button but keeps it checked, so digit 5 stays stored.
  choose(child<QComboBox>(dialog, "calendarDirection"), kPhoneToPc);
  EXPECT_FALSE(fromToday->isEnabled());
  EXPECT_TRUE(fromToday->isChecked());
  choose(child<QComboBox>(dialog, "todoDirection"), kPcToPhone);
  EXPECT_TRUE(notFinished->isEnabled());
  notFinished->click();
  child<QRadioButton>(dialog, "conflict2")->click();
  choose(child<QComboBox>(dialog, "calendarPast"), 3);

  // The 5s at positions 5 and 10 are the from-today and not-finished choices. The first one was
  // kept while its button was disabled.
  EXPECT_EQ(dialog.options().toData(), "10002503115102");
}

TEST_F(SyncoraWindowTest, UnknownDigitsSelectNothingAndStayAsTheyWere) {
  // 7 and 9 match no list entry, and 'x' is no digit at all.
  CAdvancedDlg dialog(lang_, SyncOptions::fromData("7x9"), {});
  EXPECT_EQ(child<QComboBox>(dialog, "contactApplication")->currentIndex(), -1);
  EXPECT_EQ(child<QComboBox>(dialog, "contactDirection")->currentIndex(), -1);
  EXPECT_EQ(child<QComboBox>(dialog, "contactNameOrder")->currentIndex(), -1);
  EXPECT_FALSE(child<QRadioButton>(dialog, "calendarEntries0")->isChecked());
  // Unmatched digits are written back unchanged, 'x' becomes 0, and the missing rest is padded
  // with zeros.
  EXPECT_EQ(dialog.options().toData(), "70900000000000");
}

TEST_F(SyncoraWindowTest, AdvancedOkIsKeptWhenTheMainWindowIsCancelled) {
  CSyncoraDlg dialog(lang_, kImei, programDir());
  auto* todo = child<QCheckBox>(dialog, "checkTodo");
  todo->setChecked(false);
  // Advanced OK writes DATA at once, before the main window closes. Memo direction 2 lands at
  // position 12.
  advancedChoice(dialog, kPhoneToPc, "buttonOk");
  EXPECT_EQ(readData(kImei), "00000000000020");
  EXPECT_EQ(child<QLabel>(dialog, "directionMemo")->text(), "Direction : Phone to computer");
  // Rejecting the main window keeps the Advanced data. It also drops the unchecked to-do box, so
  // CHECK stays at the default "1111".
  dialog.reject();
  EXPECT_EQ(readData(kImei), "00000000000020");
  EXPECT_EQ(readCheck(kImei), "1111");

  // Cancel in the Advanced dialog writes nothing.
  CSyncoraDlg again(lang_, kImei, programDir());
  advancedChoice(again, kPcToPhone, "buttonCancel");
  EXPECT_EQ(readData(kImei), "00000000000020");
}

TEST_F(SyncoraWindowTest, ConnectorCallsAndTheMissingConnector) {
  CSyncoraDlg dialog(lang_, kImei, programDir());
  // No connector anywhere: the load error names the file.
  common::MessageBoxHook::setNextAnswer(common::IDOK);
  // No connector exists beside programDir yet, so loading it fails and an exclamation box names
  // the file.
  dialog.openProperties(Calendar);
  auto shown = common::MessageBoxHook::lastRequest();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->caption, "Syncora");
  EXPECT_TRUE(shown->text.contains("Mailbridge.dll")) << shown->text.toStdString();
  // The "%s" placeholder in the language text must be replaced by the file name.
  EXPECT_FALSE(shown->text.contains("%s"));
  EXPECT_EQ(shown->style, common::MB_ICONEXCLAMATION);

  // A connector beside the program: the three calls in order, or only
  // Initialize when it refuses.
  fs::create_directories(programDir());
  fs::copy_file(SYNCORA_TEST_CONNECTOR, programDir() + "/Mailbridge.so");
  const std::string log = home().file("connector.log");
  setenv("SYNCORA_CONNECTOR_LOG", log.c_str(), 1);
  for (const char* answer : {"0", "1"}) {
    SCOPED_TRACE(answer);
    setenv("SYNCORA_CONNECTOR_INIT", answer, 1);
    fs::remove(log);
    common::MessageBoxHook::reset();
    dialog.openProperties(Todo);
    EXPECT_EQ(readFile(log), std::string(answer) == "0" ? std::string("Initialize\nSetProfile ") +
                                                              kImei + " 2\nTerminate\n"
                                                        : std::string("Initialize\n"));
    // Neither answer shows a message box.
    EXPECT_FALSE(common::MessageBoxHook::lastRequest());
  }
  // Unsets both variables so later tests do not inherit them.
  unsetenv("SYNCORA_CONNECTOR_LOG");
  unsetenv("SYNCORA_CONNECTOR_INIT");
}

class ResultViewTest : public SyncoraWindowTest {
 protected:
  // Writes straight into the per-IMEI result file that CResultDlg reads through SyncResultLog.
  void write(const char* section, const char* key, const char* value) {
    platform::profile::writeString(syncResultPath(kImei), section, key, value);
  }
};

TEST_F(ResultViewTest, SummaryAndCounterTexts) {
  write("SYNCRESULT", "MODEL", "Orin X1");
  write("SYNCRESULT", "TIME", "2026-12-13 04:00");
  write("SYNCRESULT", "RESULT", "OK (3 errors)");
  write("CALENDAR", "APPLICATION", "Evolution");
  write("CALENDAR", "DIRECTION", "Both ways");
  write("CALENDAR", "ADD(TOPC)", "Added to PC: 12");
  const char* keys[] = {
      "ADD(TOPHONE)",         "ADD(TOPC)",        "CHANGE(TOPHONE)",      "CHANGE(TOPC)",
      "DELETE(TOPHONE)",      "DELETE(TOPC)",     "SKIP_READ(PHONE)",     "SKIP_READ(PC)",
      "SKIP_ADD(TOPHONE)",    "SKIP_ADD(TOPC)",   "SKIP_CHANGE(TOPHONE)", "SKIP_CHANGE(TOPC)",
      "SKIP_DELETE(TOPHONE)", "SKIP_DELETE(TOPC)"};
  std::string all;
  // All fourteen counter keys go under MEMO in key order. `all` is the text the memo view must
  // show, with each value followed by "\r\n\r\n".
  for (int i = 0; i < 14; ++i) {
    const std::string value = "v" + std::to_string(i);
    write("MEMO", keys[i], value.c_str());
    all += value + "\r\n\r\n";
  }

  CResultDlg dialog(lang_, SyncResultLog(syncResultPath(kImei)));
  EXPECT_EQ(child<QLabel>(dialog, "line0")->text(), "Model : Orin X1");
  // PHONE is never written, so only the prefix remains.
  EXPECT_EQ(child<QLabel>(dialog, "line1")->text(), "Phone : ");
  EXPECT_EQ(child<QLabel>(dialog, "line3")->text(), "Result : OK (3 errors)");
  auto* counters = child<QPlainTextEdit>(dialog, "counterArea");
  // The summary view hides the counter area.
  EXPECT_TRUE(counters->isHidden());

  const struct {
    int view;
    const char* pim;
    std::string counters;
  } views[] = {
      {1, "PIM : ", ""},  // contacts: nothing stored
      {2, "PIM : Evolution", "Added to PC: 12\r\n\r\n"},
      {4, "PIM : ", all},
  };
  // Contacts have nothing stored, the calendar has only ADD(TOPC), and the memo has all fourteen
  // keys. Every detail view shows the counters and hides line2.
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    child(dialog, QStringLiteral("view%1").arg(v.view).toUtf8().constData())->click();
    EXPECT_EQ(child<QLabel>(dialog, "line0")->text(), v.pim);
    EXPECT_EQ(dialog.counterText().toStdString(), v.counters);
    EXPECT_FALSE(counters->isHidden());
    EXPECT_TRUE(child<QLabel>(dialog, "line2")->isHidden());
  }
  // On a detail view line1 is the direction label; it is empty because MEMO has no DIRECTION.
  EXPECT_EQ(child<QLabel>(dialog, "line1")->text(), "Direction : ");
  // Going back to view 0 hides the counters and shows the stored TIME in line2.
  child(dialog, "view0")->click();
  EXPECT_TRUE(counters->isHidden());
  EXPECT_EQ(child<QLabel>(dialog, "line2")->text(), "Last synchronization : 2026-12-13 04:00");
}

// The main window, the Advanced pages and the result views in a light and
// a dark desktop palette, switched while they are open, saved for a person
// to look at.
TEST_F(ResultViewTest, ScreenshotsInALightAndADarkPalette) {
  // Screenshots are only taken when a directory for them is configured.
  if (!screenshotsWanted()) GTEST_SKIP() << "ORIN_SCREENSHOT_DIR is not set";
  const auto shoot = [](QWidget& dialog, const std::string& name) {
    dialog.show();
    for (const auto& [theme, palette] :
         {std::pair<const char*, QPalette>{"light", lightDesktopPalette()},
          std::pair<const char*, QPalette>{"dark", darkDesktopPalette()}}) {
      // Each dialog is shot once per palette. The light palette is restored afterwards so the next
      // dialog starts light.
      QApplication::setPalette(palette);
      saveScreenshot(dialog, "syncora-" + name + "-" + theme);
    }
    QApplication::setPalette(lightDesktopPalette());
  };
  writeCheck(kImei, "1010");
  CSyncoraDlg main(lang_, kImei, programDir());
  shoot(main, "main");

  CAdvancedDlg advanced(lang_, SyncOptions::fromData(kDefaultData), {});
  for (const char* page : {"page0", "page1", "page4"}) {
    child(advanced, page)->click();
    shoot(advanced, std::string("advanced-") + page);
  }

  write("SYNCRESULT", "MODEL", "Orin X1");
  write("SYNCRESULT", "TIME", "2026-12-13 04:00");
  write("SYNCRESULT", "RESULT", "OK");
  write("CALENDAR", "APPLICATION", "Evolution");
  write("CALENDAR", "ADD(TOPC)", "Added to PC: 12");
  CResultDlg result(lang_, SyncResultLog(syncResultPath(kImei)));
  shoot(result, "result-summary");
  child(result, "view2")->click();
  shoot(result, "result-calendar");
}

}  // namespace
}  // namespace orin::test
