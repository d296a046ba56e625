// The wizard's start-up rules, with the real Linkstep program where a second
// process is part of the rule.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "linkstep_app.h"
#include "orin/common/message_box.h"
#include "orin/common/single_instance.h"
#include "orin/common/win_messages.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "scan_log.h"
#include "wizard_fixture.h"

namespace orin::test {
namespace {

using WizardStartTest = WizardTest;

TEST_F(WizardStartTest, MissingLanguageFileIsReportedAndEndsTheWizard) {
  const auto emptyDir = home().path() / "nolang";
  std::filesystem::create_directories(emptyDir);
  // The answer is set before the run so the message box returns at once instead of waiting for a
  // click.
  common::MessageBoxHook::setNextAnswer(common::IDOK);
  EXPECT_EQ(wizard::runLinkstep({}, emptyDir.string()), 0);
  const auto shown = common::MessageBoxHook::lastRequest();
  // The hook is reset before the assertions, since a failing ASSERT returns early and would leave
  // the request for later tests.
  common::MessageBoxHook::reset();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->caption, "Connection Wizard");
  EXPECT_EQ(shown->text,
            "Can not find Linkstep language resource file.\n\nCan not start Linkstep !!");
  EXPECT_EQ(shown->style, common::MB_ICONEXCLAMATION);
}

// The cases show that any non-empty argument starts on the security page, while an empty one
// counts as none.
TEST_F(WizardStartTest, AnyArgumentStartsTheSecurityCheck) {
  const struct {
    QStringList arguments;
    const char* firstPage;
  } cases[] = {
      {{}, "choicePage"},
      {{""}, "choicePage"},
      {{"-SECURITY"}, "securityPage"},
      {{"anything"}, "securityPage"},
  };
  for (const auto& c : cases) {
    QString shown;
    // The program's entry runs the wizard modally: look at it, then close it.
    QTimer::singleShot(0, [&] {
      pumpUntil([] { return QApplication::activeModalWidget() != nullptr; });
      if (auto* dialog = qobject_cast<wizard::CLinkstepDlg*>(QApplication::activeModalWidget())) {
        shown = dialog->currentPageName();
        dialog->reject();
      }
    });
    EXPECT_EQ(wizard::runLinkstep(c.arguments, binDir()), 0);
    EXPECT_EQ(shown, c.firstPage) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(WizardStartTest, MissingInstallValuesEndSilently) {
  for (const char* missing : {"ProductDir", "HelpPath"}) {
    // ProductDir lives under the suite's common key and HelpPath under the suite key. Each is
    // removed in turn and written back after the run, and EXPECT failures do not skip that
    // restore.
    const char* key =
        std::string(missing) == "ProductDir" ? common::kSuiteCommonKey : common::kSuiteKey;
    const auto value = platform::registry::readString(platform::Hive::LocalMachine, key, missing);
    platform::registry::deleteValue(platform::Hive::LocalMachine, key, missing);
    std::string output;
    EXPECT_EQ(runProgram({program("Linkstep")}, &output, std::chrono::seconds(20)), 0) << missing;
    EXPECT_EQ(output, "");
    platform::registry::writeString(platform::Hive::LocalMachine, key, missing, *value);
  }
}

TEST_F(WizardStartTest, StartEmptiesTheScanLogAndOpensTheWizardWindow) {
  writeFile(wizard::ScanLog::path(), "old entries\r\n");
  // The scan log is filled first, so finding it empty once the window appears shows that the start
  // emptied it.
  ChildProcess wizard({program("Linkstep")});
  ASSERT_TRUE(pumpUntil([] { return platform::findWindow(wizard::kWizardTitle); }));
  EXPECT_EQ(readFile(wizard::ScanLog::path()), "");
  EXPECT_EQ(wizard::ScanLog::path(), (platform::logDir() / "Zeta_Vista.log").string());
}

TEST_F(WizardStartTest, SecondStartRestoresTheFirstAndEnds) {
  // This process holds the mutex, so the program started below runs as the second instance.
  common::SingleInstance first(wizard::kWizardMutex);
  ASSERT_TRUE(first.isFirst());
  auto dialog = openWizard(false);
  dialog->showMinimized();
  pumpUntil([&] { return dialog->isMinimized(); }, std::chrono::seconds(2));

  // Running the second instance while pumping keeps this dialog answering events, so it can be
  // restored while the child runs.
  const int status = whilePumping<int>([] { return runProgram({program("Linkstep")}); });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pumpUntil([&] { return !dialog->isMinimized(); }));
  EXPECT_EQ(dialog->currentPageName(), "choicePage");
}

// The libraries are looked for only in the program's folder: the test runs
// a copy of itself from a folder without them, while the folder it works
// from holds both.
TEST_F(WizardStartTest, WithoutTheLibrariesTheSecurityCheckEndsOnTheFailurePage) {
  namespace fs = std::filesystem;
  // Where the libraries sit beside this binary, the test reruns a copy of itself, filtered to this
  // test, from a folder without them and with the working folder holding both. The copy takes the
  // branch below, and its output must report one passed test.
  if (fs::exists(fs::path(platform::programDir()) / "LinkCore.so")) {
    const fs::path alone = home().path() / "alone";
    fs::create_directories(alone);
    fs::copy_file("/proc/self/exe", alone / "wizard_start_test");
    for (const char* library : {"LinkCore.so", "Ferrylink.so"})
      fs::copy_file(fs::path(binDir()) / library, home().path() / library);
    const fs::path previousDir = fs::current_path();
    fs::current_path(home().path());
    std::string output;
    const int status = runProgram(
        {(alone / "wizard_start_test").string(),
         "--gtest_filter=WizardStartTest.WithoutTheLibrariesTheSecurityCheckEndsOnTheFailurePage"},
        &output, std::chrono::seconds(120));
    // The working folder is restored before the checks so later tests are unaffected.
    fs::current_path(previousDir);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  auto dialog = openWizard(true);
  ASSERT_EQ(dialog->currentPageName(), "securityPage");
  // The busy indicator hiding marks the end of library loading, after which both load failures are
  // in the debug log.
  ASSERT_TRUE(pumpUntil(
      [&] { return !dialog->findChild<QWidget*>("securityBusy")->isVisibleTo(dialog.get()); }));
  EXPECT_NE(debugLog().find("[LINKSTEP] LoadLibrary Faild -- SetconnDeviceInfo -- "),
            std::string::npos);
  EXPECT_NE(debugLog().find("[LINKSTEP] Transfer LoadLibrary Faild"), std::string::npos);
  dialog->findChild<QLineEdit*>("securityCodeEdit")->setText("1234");
  dialog->findChild<QAbstractButton*>("securityOkButton")->click();
  EXPECT_TRUE(pumpUntil([&] { return dialog->currentPageName() == "failurePage"; }));
  EXPECT_FALSE(dialog->findChild<QAbstractButton*>("backButton")->isEnabled());
}

}  // namespace
}  // namespace orin::test
