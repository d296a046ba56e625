// The wizard's page flow against the virtual phone, the real LinkCore and
// Ferrylink, and a launcher window in another process.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "LinkCore.h"
#include "orin/common/message_box.h"
#include "orin/common/win_messages.h"
#include "orin/platform/library.h"
#include "orin/platform/serial.h"
#include "page_messages.h"
#include "test_palettes.h"
#include "wizard_fixture.h"

namespace orin::test {
namespace {

// The IMEI given to the virtual phone, which the complete and phone-information pages must show
// back.
constexpr const char* kImei = "356938035643809";

class WizardFlowTest : public WizardTest {
 protected:
  // The next launcher message, as "MSG WPARAM LPARAM".
  static std::string launcherMessage(ChildProcess& launcher) {
    // Waits up to 10 seconds for one line; with none, the text (none) makes the comparison fail
    // readably.
    return launcher.readLine(std::chrono::seconds(10)).value_or("(none)");
  }
  // A message without parameters as launcherMessage reads it.
  static std::string plainMessage(uint32_t message) { return std::to_string(message) + " 0 0"; }

  // The phone is asked on a worker thread behind a busy indication.
  static bool waitUntilAsked(wizard::CLinkstepDlg& dialog) {
    // Waits up to 60 seconds for the securityBusy indicator to go hidden, which marks the end of
    // the worker-thread call to the phone.
    return pumpUntil([&] { return !child<QWidget>(dialog, "securityBusy")->isVisibleTo(&dialog); },
                     std::chrono::seconds(60));
  }

  // Types the code and clicks OK once the phone session is open; returns
  // once the phone has answered.
  bool enterCode(wizard::CLinkstepDlg& dialog, const char* code) {
    // The first wait lets the session open before the code is typed; the second waits for the
    // phone's answer to it.
    if (!waitUntilAsked(dialog)) return false;
    child<QLineEdit>(dialog, "securityCodeEdit")->setText(code);
    return click(dialog, "securityOkButton") && waitUntilAsked(dialog);
  }

  // Types the code and presses Enter in the field.
  bool enterCodeByKey(wizard::CLinkstepDlg& dialog, const char* code) {
    if (!waitUntilAsked(dialog)) return false;
    auto* edit = child<QLineEdit>(dialog, "securityCodeEdit");
    edit->setText(code);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key press to the field at once, as a person's Enter would, without
    // clicking OK.
    QApplication::sendEvent(edit, &press);
    return waitUntilAsked(dialog);
  }

  // Records a connection the way the wizard's finishing does, through LinkCore.
  void recordConnection(const std::string& phone, const std::string& port,
                        const std::string& device, int transport, const std::string& modem) {
    // Loads LinkCore only for these writes and frees it afterwards.
    platform::ModuleHandle linkCore = platform::LoadLibrary("LinkCore.dll");
    ASSERT_NE(linkCore, nullptr);
    auto write = reinterpret_cast<PFN_Conn_WriteConnData>(
        platform::GetProcAddress(linkCore, "Conn_WriteConnData"));
    write(phone.c_str(), CONN_KEY_PHONE);
    write(port.c_str(), CONN_KEY_PORT);
    write(device.c_str(), CONN_KEY_DEVICE);
    write(std::to_string(transport).c_str(), CONN_KEY_TRANS);
    write(kImei, CONN_KEY_IMEI);
    // An empty modem text writes no modem key at all, so whatever was there stays.
    if (!modem.empty()) write(modem.c_str(), CONN_KEY_MODEM);
    platform::FreeLibrary(linkCore);
  }
};

TEST_F(WizardFlowTest, UsbPhoneIsFoundPreselectedAndRecorded) {
  // A USB phone plugs in two ports, so startPhone waits for two port lines.
  auto phone = startPhone({"--link", "usb", "--model", "TAVO M100", "--imei", kImei}, 2);
  auto launcher = startLauncher();
  auto dialog = openWizard(false, 0);  // the real minimum time on the search page
  EXPECT_EQ(dialog->currentPageName(), "choicePage");
  // The choice page offers no IrDA button.
  EXPECT_FALSE(dialog->findChild<QAbstractButton*>("irdaButton")->isVisibleTo(dialog.get()));

  ASSERT_EQ(search(*dialog, "usbButton"), "resultPage");
  // With no minimum set by the test, the search page still stays for at least SearchPacing's
  // minimum number of ticks.
  EXPECT_GE(dialog->searchPacing().ticks(), wizard::SearchPacing::kMinimumTicks);
  auto* row1 = child<QRadioButton>(*dialog, "rowButton1");
  EXPECT_TRUE(row1->isChecked());
  EXPECT_TRUE(row1->text().contains("TAVO M100"));
  // A single phone found is checked in the first row, and no second row is shown.
  EXPECT_FALSE(child<QRadioButton>(*dialog, "rowButton2")->isVisibleTo(dialog.get()));

  // The security check is off: Next leads straight to the complete page.
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_EQ(dialog->currentPageName(), "completePage");
  EXPECT_EQ(child<QLabel>(*dialog, "completeImei")->text(), kImei);
  ASSERT_TRUE(click(*dialog, "nextButton"));  // Finish
  EXPECT_EQ(dialog->result(), QDialog::Accepted);

  EXPECT_EQ(connValue("CONN_PHONE"), "TAVO M100");
  EXPECT_EQ(connValue("CONN_DEVICE"), "USB");
  // The transport code recorded for this model over USB, compared as text.
  EXPECT_EQ(connValue("CONN_TRANS"), "11");
  EXPECT_EQ(connValue("CONN_IMEI"), kImei);
  // The phone's data-modem port leads to its OBEX port, which is recorded.
  ASSERT_EQ(phonePorts_.size(), 2u);
  EXPECT_TRUE(connValue("CONN_MODEM").has_value());
  EXPECT_NE(connValue("CONN_PORT"), connValue("CONN_MODEM"));
  // After Finish the launcher window in the other process receives the USB message without
  // parameters.
  EXPECT_EQ(launcherMessage(*launcher), plainMessage(wizard::WM_LAUNCHER_USB));
}

TEST_F(WizardFlowTest, BluetoothModelTablePhoneIsRecordedWithoutModem) {
  // A Bluetooth phone plugs in one port, which is recorded as the port with no modem.
  auto phone = startPhone({"--link", "bluetooth", "--model", "TAVO QM201", "--imei", kImei}, 1);
  auto launcher = startLauncher();
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "bluetoothButton"), "resultPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(click(*dialog, "nextButton"));

  EXPECT_EQ(connValue("CONN_TRANS"), "23");
  EXPECT_EQ(connValue("CONN_DEVICE"), "Bluetooth");
  EXPECT_EQ(connValue("CONN_PORT"), phonePorts_.at(0));
  // value_or treats a missing key and an empty value alike.
  EXPECT_EQ(connValue("CONN_MODEM").value_or(""), "");
  EXPECT_EQ(launcherMessage(*launcher), plainMessage(wizard::WM_LAUNCHER_BLUETOOTH));
}

TEST_F(WizardFlowTest, APhoneWithoutModemPortClearsTheEarlierPhonesModemPort) {
  // The earlier phone's record has a modem port, COM8, that must not outlive it.
  recordConnection("TAVO QM201", "COM9", "USB", 21, "COM8");
  auto phone = startPhone({"--link", "bluetooth", "--model", "TAVO M100", "--imei", kImei}, 1);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "bluetoothButton"), "resultPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(click(*dialog, "nextButton"));
  EXPECT_EQ(connValue("CONN_PORT"), phonePorts_.at(0));
  // The new phone has one port, so the old modem port is cleared rather than kept.
  EXPECT_EQ(connValue("CONN_MODEM").value_or(""), "");
}

TEST_F(WizardFlowTest, NoPhoneFailsThenBackSearchesAgain) {
  auto dialog = openWizard(false);
  // No phone is running, so the search ends on the failure page with Next disabled and no
  // busy-port note.
  ASSERT_EQ(search(*dialog, "usbButton"), "failurePage");
  EXPECT_FALSE(child(*dialog, "nextButton")->isEnabled());
  EXPECT_FALSE(child<QLabel>(*dialog, "busyPortText")->isVisibleTo(dialog.get()));

  ASSERT_TRUE(click(*dialog, "backButton"));
  // Back from the failure page returns to the cable page, not to the choice page.
  ASSERT_EQ(dialog->currentPageName(), "usbPage");
  // The phone plugs in only now, and Next on the cable page searches again.
  auto phone = startPhone({"--link", "usb", "--imei", kImei}, 2);
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(pumpUntil([&] { return dialog->currentPageName() != "searchPage"; },
                        std::chrono::seconds(60)));
  EXPECT_EQ(dialog->currentPageName(), "resultPage");

  // Cancel leaves the connection file untouched.
  ASSERT_TRUE(click(*dialog, "cancelButton"));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(connValue("CONN_PHONE"), std::nullopt);
}

TEST_F(WizardFlowTest, ABluetoothSearchWithoutAnyPortSaysHowToBindOne) {
  auto dialog = openWizard(false);
  // With no phone started there is no port, and the Bluetooth failure page shows how to bind one.
  ASSERT_EQ(search(*dialog, "bluetoothButton"), "failurePage");
  auto* notes = child<QLabel>(*dialog, "busyPortText");
  EXPECT_TRUE(notes->isVisibleTo(dialog.get()));
  EXPECT_TRUE(notes->text().contains("rfcomm bind")) << notes->text().toStdString();
}

TEST_F(WizardFlowTest, FailurePageNamesTheProgramHoldingThePort) {
  // With the busy fault the phone process itself holds its port, and the failure page must name it
  // and its pid.
  auto phone = startPhone({"--link", "usb", "--fault", "busy"}, 2);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "usbButton"), "failurePage");
  auto* busy = child<QLabel>(*dialog, "busyPortText");
  EXPECT_TRUE(busy->isVisibleTo(dialog.get()));
  EXPECT_TRUE(busy->text().contains("orin-virtual-phone")) << busy->text().toStdString();
  EXPECT_TRUE(busy->text().contains(QString::number(phone->pid()))) << busy->text().toStdString();
}

TEST_F(WizardFlowTest, SecurityCodeRightOnTheSecondTry) {
  // CONN_START set to 1 turns the security check on, so Next from the result page leads to the
  // code page.
  platform::profile::writeString(connectionFile(), "SECUINFO", "CONN_START", "1");
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "usbButton"), "resultPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_EQ(dialog->currentPageName(), "securityPage");
  ASSERT_TRUE(waitUntilAsked(*dialog));
  // Outside security-check mode Back is enabled on the code page; in that mode it is not, as a
  // later test checks.
  EXPECT_TRUE(child(*dialog, "backButton")->isEnabled());

  // 1111 is wrong for a phone whose code is 4321; this uses the first of three tries.
  ASSERT_TRUE(enterCode(*dialog, "1111"));
  EXPECT_TRUE(child<QLabel>(*dialog, "securityFailText")->isVisibleTo(dialog.get()));
  EXPECT_EQ(child<QLineEdit>(*dialog, "securityCodeEdit")->text(), "");
  EXPECT_EQ(dialog->currentPageName(), "securityPage");

  ASSERT_TRUE(enterCode(*dialog, "4321"));
  ASSERT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
  EXPECT_EQ(child<QLabel>(*dialog, "phoneInfoImei")->text(), kImei);
  auto* check = child<QAbstractButton>(*dialog, "securityAtConnectCheck");
  // The box shows CONN_START as it was set at the start of the test.
  EXPECT_TRUE(check->isChecked());
  check->click();  // the box writes the setting at once
  EXPECT_EQ(platform::profile::readString(connectionFile(), "SECUINFO", "CONN_START"), "0");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  EXPECT_EQ(dialog->currentPageName(), "completePage");
}

TEST_F(WizardFlowTest, CancelEndsASearchWithoutWaitingForThePhoneOrRecordingAnything) {
  // A phone that never answers keeps each probe on the line for seconds.
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--fault", "silent"}, 2);
  // 0 keeps the real minimum search time, so the search page is still up when Cancel is clicked.
  auto dialog = openWizard(false, 0);
  ASSERT_TRUE(click(*dialog, "usbButton"));
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_EQ(dialog->currentPageName(), "searchPage");
  // A predicate that never holds makes pumpUntil simply pump events for half a second.
  pumpUntil([] { return false; }, std::chrono::milliseconds(500));  // the probes are on the line
  ASSERT_TRUE(click(*dialog, "cancelButton"));
  // The dialog must close within 4 seconds, without waiting for the silent phone's probes to give
  // up.
  EXPECT_TRUE(pumpUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(4)));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(connValue("CONN_PORT"), std::nullopt);
  // The probes let the phone's ports go.
  for (const std::string& port : phonePorts_) {
    platform::ErrorCode error = 0;
    // Each port opens again here only if the cancelled probes have closed it.
    EXPECT_NE(platform::SerialPort::open(port, error), nullptr) << port << " error " << error;
  }
}

TEST_F(WizardFlowTest, EnterRunsOneCheckAndAnEmptyCodeIsNoTry) {
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  // phonePorts_ lists the modem port first and the OBEX port second, so entry 1 is recorded as the
  // port and entry 0 as the modem.
  recordConnection("TAVO M100", phonePorts_.at(1), "USB", 11, phonePorts_.at(0));
  // Security-check mode opens straight on the code page for the recorded phone.
  auto dialog = openWizard(true);
  ASSERT_TRUE(enterCode(*dialog, "0000"));       // by click: OK had the focus
  ASSERT_TRUE(enterCodeByKey(*dialog, "1111"));  // by Enter: one try, not two
  // Had Enter counted twice, 0000 and 1111 would already have used all three tries and the page
  // would have changed.
  EXPECT_EQ(dialog->currentPageName(), "securityPage");
  // Enter in an empty field, three times, must use no try; otherwise the tries would run out here.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(enterCodeByKey(*dialog, ""));
  EXPECT_EQ(dialog->currentPageName(), "securityPage");
  ASSERT_TRUE(enterCodeByKey(*dialog, "4321"));  // the third and last try
  EXPECT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
}

TEST_F(WizardFlowTest, EachVisitOfTheCodePageHasItsOwnThreeTries) {
  platform::profile::writeString(connectionFile(), "SECUINFO", "CONN_START", "1");
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "usbButton"), "resultPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  // Three tries on the first visit: two wrong codes, then the right one.
  ASSERT_TRUE(enterCode(*dialog, "0000"));
  ASSERT_TRUE(enterCode(*dialog, "1111"));
  ASSERT_TRUE(enterCode(*dialog, "4321"));
  ASSERT_TRUE(waitForPage(*dialog, "phoneInfoPage"));

  ASSERT_TRUE(click(*dialog, "backButton"));
  ASSERT_EQ(dialog->currentPageName(), "resultPage");
  // Back and Next reach the code page again, where the count of tries starts over, so one more
  // right code still passes.
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_EQ(dialog->currentPageName(), "securityPage");
  ASSERT_TRUE(enterCode(*dialog, "4321"));
  EXPECT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
}

TEST_F(WizardFlowTest, APhoneThatCannotBeReachedIsReportedBeforeACodeIsTyped) {
  // With this fault the phone cannot be reached for the check, yet its ports still plug in.
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--fault", "mute:0"}, 2);
  recordConnection("TAVO M100", phonePorts_.at(1), "USB", 11, phonePorts_.at(0));
  auto dialog = openWizard(true);
  // The window is up and the phone is asked behind a busy indication.
  EXPECT_TRUE(child<QWidget>(*dialog, "securityBusy")->isVisibleTo(dialog.get()));
  // Cancel stays enabled while the phone is asked.
  EXPECT_TRUE(child(*dialog, "cancelButton")->isEnabled());
  ASSERT_TRUE(waitUntilAsked(*dialog));
  EXPECT_TRUE(child<QLabel>(*dialog, "securityUnreachableText")->isVisibleTo(dialog.get()));
  ASSERT_TRUE(enterCode(*dialog, "4321"));
  // A code typed after the unreachable notice ends on the failure page, not on a wrong-code retry.
  EXPECT_EQ(dialog->currentPageName(), "failurePage");
}

TEST_F(WizardFlowTest, CancelWhileThePhoneIsAskedEndsOnceTheCallReturns) {
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--fault", "mute:0"}, 2);
  recordConnection("TAVO M100", phonePorts_.at(1), "USB", 11, phonePorts_.at(0));
  auto dialog = openWizard(true);
  ASSERT_TRUE(click(*dialog, "cancelButton"));
  // Cancel during the call closes the dialog only after the call returns, hence the 60-second
  // allowance.
  EXPECT_TRUE(pumpUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(60)));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(WizardFlowTest, HelpThatCannotBeShownIsExplained) {
  // The answer is queued first so the message box returns at once; the reset at the end keeps it
  // from reaching later tests.
  common::MessageBoxHook::setNextAnswer(common::IDOK);
  auto dialog = openWizard(false);
  ASSERT_TRUE(click(*dialog, "helpButton"));  // the help folder has no pages
  const auto shown = common::MessageBoxHook::lastRequest();
  ASSERT_TRUE(shown.has_value());
  // The message names the help page that could not be found.
  EXPECT_TRUE(shown->text.contains("2_1.htm")) << shown->text.toStdString();
  common::MessageBoxHook::reset();
}

TEST_F(WizardFlowTest, SecurityCheckAsksThePhoneChosenAfterGoingBack) {
  platform::profile::writeString(connectionFile(), "SECUINFO", "CONN_START", "1");
  auto first = startPhone(
      {"--link", "bluetooth", "--model", "TAVO M100", "--imei", kImei, "--code", "1111"}, 1);
  // The second phone's file store is numbered 1, after the first phone's single port, so the two
  // never share a store.
  auto second = startPhone({"--link", "bluetooth", "--model", "TAVO M300", "--imei",
                            "356938035643810", "--code", "2222"},
                           1);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "bluetoothButton"), "resultPage");
  EXPECT_FALSE(child(*dialog, "nextButton")->isEnabled());  // two phones: none preselected
  // Finds the visible row among rowButton1 to rowButton4 whose text holds the model; nullptr when
  // none does.
  auto row = [&](const char* model) -> QRadioButton* {
    for (int i = 1; i <= 4; ++i) {
      auto* button = child<QRadioButton>(*dialog, ("rowButton" + std::to_string(i)).c_str());
      if (button->isVisibleTo(dialog.get()) && button->text().contains(model)) return button;
    }
    return nullptr;
  };
  ASSERT_NE(row("TAVO M100"), nullptr);
  ASSERT_NE(row("TAVO M300"), nullptr);

  row("TAVO M100")->click();
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_EQ(dialog->currentPageName(), "securityPage");
  ASSERT_TRUE(waitUntilAsked(*dialog));
  // Back from the code page, after the first phone was asked, returns to the result page.
  ASSERT_TRUE(click(*dialog, "backButton"));
  ASSERT_EQ(dialog->currentPageName(), "resultPage");

  // The second phone's code is proved by the second phone.
  row("TAVO M300")->click();
  ASSERT_TRUE(click(*dialog, "nextButton"));
  // 2222 is only the second phone's code, so passing proves the check asks the newly chosen phone.
  ASSERT_TRUE(enterCode(*dialog, "2222"));
  ASSERT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
  EXPECT_EQ(child<QLabel>(*dialog, "phoneInfoModel")->text(), "TAVO M300");
}

TEST_F(WizardFlowTest, SecurityCheckModeThreeWrongCodesEndOnTheFailurePage) {
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  // The data-modem port is listed first, the OBEX port second.
  recordConnection("TAVO M100", phonePorts_.at(1), "USB", 11, phonePorts_.at(0));
  auto launcher = startLauncher();
  auto dialog = openWizard(true);
  ASSERT_EQ(dialog->currentPageName(), "securityPage");
  EXPECT_FALSE(child(*dialog, "backButton")->isEnabled());

  for (const char* code : {"0000", "1234"}) {
    ASSERT_TRUE(enterCode(*dialog, code));
    EXPECT_EQ(dialog->currentPageName(), "securityPage");
  }
  // The third wrong code uses the last try and leads to the failure page.
  ASSERT_TRUE(enterCode(*dialog, "9999"));
  ASSERT_TRUE(waitForPage(*dialog, "failurePage"));
  EXPECT_FALSE(child(*dialog, "backButton")->isEnabled());

  ASSERT_TRUE(click(*dialog, "cancelButton"));
  EXPECT_TRUE(pumpUntil([&] { return !dialog->isVisible(); }));
  // Cancel from the failure page sends the launcher the disconnected message, and the recorded
  // phone stays.
  EXPECT_EQ(launcherMessage(*launcher), plainMessage(wizard::WM_LAUNCHER_DISCONNECTED));
  EXPECT_EQ(connValue("CONN_PHONE"), "TAVO M100");  // nothing was changed
}

TEST_F(WizardFlowTest, SecurityCheckModeRightCodeFinishesWithTheRecordedPhone) {
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  recordConnection("TAVO M100", phonePorts_.at(1), "USB", 11, phonePorts_.at(0));
  auto launcher = startLauncher();
  auto dialog = openWizard(true);
  ASSERT_TRUE(enterCode(*dialog, "4321"));
  ASSERT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
  EXPECT_FALSE(child(*dialog, "backButton")->isEnabled());
  // The phone-information page shows the recorded OBEX port, the second one listed.
  EXPECT_EQ(child<QLabel>(*dialog, "phoneInfoPort")->text().toStdString(), phonePorts_.at(1));
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(click(*dialog, "backButton"));
  // Back from the complete page returns to phone information, never to the code page.
  EXPECT_EQ(dialog->currentPageName(), "phoneInfoPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(click(*dialog, "nextButton"));  // Finish
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(launcherMessage(*launcher), plainMessage(wizard::WM_LAUNCHER_USB));
  // Finishing keeps the recorded modem port, the first one listed.
  EXPECT_EQ(connValue("CONN_MODEM"), phonePorts_.at(0));
}

TEST_F(WizardFlowTest, AFinishMessageBeforeAChoiceKeepsTheRecordedConnection) {
  // Without a device text the record is incomplete, so security-check mode
  // has no recorded connection to finish with either.
  recordConnection("TAVO M100", "COM4", "", 11, "COM3");
  for (bool securityMode : {false, true}) {
    auto dialog = openWizard(securityMode);
    // Another process sends the finish message to the wizard window, found by its title, while
    // events are pumped here so the dialog can take it.
    const int status = whilePumping<int>([] {
      return runProgram({program("orin-winmsg"), "send", wizard::kWizardTitle,
                         std::to_string(wizard::WM_FINISH), "0", "0"});
    });
    EXPECT_EQ(status, 0);
    // In both modes the message closes the wizard without writing, so the phone and modem texts
    // stay as recorded.
    EXPECT_FALSE(dialog->isVisible()) << securityMode;
    EXPECT_EQ(connValue("CONN_PHONE"), "TAVO M100") << securityMode;
    EXPECT_EQ(connValue("CONN_MODEM"), "COM3") << securityMode;
  }
}

TEST_F(WizardFlowTest, FinishingWithoutALauncherLeavesADebugLine) {
  // No launcher window is started, so finishing has nowhere to send its message.
  auto phone = startPhone({"--link", "usb", "--model", "TAVO QM201", "--imei", kImei}, 2);
  auto dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "usbButton"), "resultPage");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(click(*dialog, "nextButton"));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(connValue("CONN_TRANS"), "21");
  // Finishing still succeeds and only leaves this line in the debug log.
  EXPECT_NE(debugLog().find("[LINKSTEP] Launcher Not Found"), std::string::npos);
}

// Each page in a light and a dark desktop palette, switched while the wizard
// is open, saved for a person to look at.
TEST_F(WizardFlowTest, ScreenshotsInALightAndADarkPalette) {
  if (!screenshotsWanted()) GTEST_SKIP() << "ORIN_SCREENSHOT_DIR is not set";
  // Takes each page in both palettes, then sets the light one back so the next page starts from
  // it.
  const auto shoot = [](wizard::CLinkstepDlg& dialog, const std::string& name) {
    for (const auto& [theme, palette] :
         {std::pair<const char*, QPalette>{"light", lightDesktopPalette()},
          std::pair<const char*, QPalette>{"dark", darkDesktopPalette()}}) {
      QApplication::setPalette(palette);
      saveScreenshot(dialog, "wizard-" + name + "-" + theme);
    }
    QApplication::setPalette(lightDesktopPalette());
  };
  // Six ticks keep the search page up long enough for its shots.
  auto dialog = openWizard(false, 6);
  shoot(*dialog, "choice");
  ASSERT_TRUE(click(*dialog, "usbButton"));
  shoot(*dialog, "usb");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  shoot(*dialog, "search");
  ASSERT_TRUE(pumpUntil([&] { return dialog->currentPageName() != "searchPage"; },
                        std::chrono::seconds(60)));
  shoot(*dialog, "failure");
  // Assigning the new wizard destroys the first one.
  dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "bluetoothButton"), "failurePage");
  shoot(*dialog, "bluetooth-failure");
  dialog.reset();

  // The phone starts only after the no-phone pages are taken, and the security check is turned on
  // for the code pages.
  platform::profile::writeString(connectionFile(), "SECUINFO", "CONN_START", "1");
  auto phone = startPhone({"--link", "usb", "--imei", kImei, "--code", "4321"}, 2);
  dialog = openWizard(false);
  ASSERT_EQ(search(*dialog, "usbButton"), "resultPage");
  shoot(*dialog, "result");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  ASSERT_TRUE(enterCode(*dialog, "1111"));
  shoot(*dialog, "security-wrong");
  ASSERT_TRUE(enterCode(*dialog, "4321"));
  ASSERT_TRUE(waitForPage(*dialog, "phoneInfoPage"));
  shoot(*dialog, "phoneinfo");
  ASSERT_TRUE(click(*dialog, "nextButton"));
  shoot(*dialog, "complete");
}

}  // namespace
}  // namespace orin::test
