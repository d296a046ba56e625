// The launcher's window against the real LinkCore, the virtual phone, real
// tool processes and the registry: connection status, launching, options.
#include <QListWidget>
#include <QMenu>

#include "hub_dialogs.h"
#include "hub_options.h"
#include "launcher_fixture.h"
#include "orin/common/message_box.h"
#include "orin/common/win_messages.h"
#include "orin/platform/mutex.h"
#include "orin/platform/paths.h"
#include "tool_catalogue.h"

namespace {

using namespace orin::launcher;
using orin::common::MessageBoxHook;
using orin::test::ChildProcess;
using orin::test::LauncherTest;
using orin::test::pumpUntil;

// Copied under a tool's file name, it keeps a process with that executable running for as many
// seconds as its argument.
constexpr const char* kSleep = "/bin/sleep";

class LauncherDialogTest : public LauncherTest {
 protected:
  // The hook's state is static, so it is reset on both ends to keep one test's queued answer or
  // recorded request out of the next.
  LauncherDialogTest() { MessageBoxHook::reset(); }
  ~LauncherDialogTest() override { MessageBoxHook::reset(); }

  // The wizard played by a recorder.
  std::filesystem::path installWizard() {
    // The recorder written at the wizard's path lets calls(wizard) return the arguments of each
    // start, one line per start.
    registerTool("Common", "LinkstepProcName", "Linkstep");
    const auto wizard = base_ / "Common" / "Linkstep";
    writeRecorder(wizard);
    return wizard;
  }
  // CONN_START from the SECUINFO section of the connection info file; nullopt when absent.
  std::optional<std::string> connStart() const {
    return orin::platform::profile::readString(connInfo(), "SECUINFO", "CONN_START");
  }
};

// --- connection status -------------------------------------------------------

TEST_F(LauncherDialogTest, StartUpCheckFollowsConnStart) {
  // connStart is written before the launcher opens (nullopt leaves it absent); written is what
  // CONN_START must hold afterwards, and wizardCalls the expected record, empty for none.
  struct Case {
    std::optional<const char*> connStart;
    const char* device;
    int uiStatus;
    const char* written;
    const char* wizardCalls;
  };
  const Case cases[] = {
      {std::nullopt, "USB", 2, "0", ""},  // first use: written as 0, phone ready
      {"2", "USB", 2, "0", ""},
      {"0", "usb", 3, "0", ""},  // "usb" in lower case is another link
      {"0", "Bluetooth", 3, "0", ""},
      {"1", "USB", 1, "1", "-SECURITY\n"},  // check at every connection
  };
  std::string port;
  auto phone = startPhone({"--link", "usb"}, &port);
  const auto wizard = installWizard();
  // Each case removes the info file and the call record first, so no case sees another's.
  for (const auto& c : cases) {
    std::filesystem::remove(connInfo());
    std::filesystem::remove(wizard.string() + ".calls");
    registerPhone(port, c.device);
    if (c.connStart)
      orin::platform::profile::writeString(connInfo(), "SECUINFO", "CONN_START", *c.connStart);
    auto launcher = openLauncher();
    // Status 1 goes with no phone connected and 2 or 3 with a connected one, as the next check and
    // the texts below require.
    EXPECT_EQ(launcher->m_nUIStatus, c.uiStatus) << c.device << c.connStart.value_or("-");
    EXPECT_EQ(launcher->m_bPhoneConnected, c.uiStatus != 1);
    EXPECT_EQ(connStart(), c.written);
    // An empty expectation skips the wait entirely.
    if (*c.wizardCalls) {
      EXPECT_TRUE(pumpUntil([&] { return calls(wizard) == c.wizardCalls; })) << calls(wizard);
    }
    if (c.uiStatus != 1) {
      EXPECT_EQ(launcher->statusText(), "TAVO M100 is ready");
      EXPECT_EQ(config("PROG_SETTING", "MODEL"), "TAVO M100");
    } else {
      EXPECT_EQ(launcher->statusText(), "No Phone Connected");
    }
  }
  // Each case removes the record, so this is the last case's; one line means the wizard started
  // only once there.
  EXPECT_EQ(calls(wizard), "-SECURITY\n") << "no other start of the wizard";
}

TEST_F(LauncherDialogTest, WithoutAPhoneTheWizardStartsAndPhoneToolsAreGrayed) {
  // No virtual phone is started here, so the start-up check finds none.
  registerPhone("COM77");
  const auto wizard = installWizard();
  auto launcher = openLauncher();
  EXPECT_EQ(launcher->m_nUIStatus, 1);
  // The wizard is started with no arguments, recorded as an empty line.
  EXPECT_TRUE(pumpUntil([&] { return calls(wizard) == "\n"; })) << calls(wizard);
  EXPECT_EQ(launcher->trayTip(), "No Phone Connected");
  // The Multimedia group: Medley and Pictor usable, Vibo not.
  auto* list = launcher->findChild<QListWidget*>("groupList2");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsEnabled);
}

TEST_F(LauncherDialogTest, DeviceArrivalAndRemovalFollowThePhone) {
  // Status 0 means no check has run yet.
  auto launcher = openLauncher(true);  // tray mode: no check at start
  EXPECT_EQ(launcher->m_nUIStatus, 0);
  std::string port;
  auto phone = startPhone({"--link", "usb"}, &port);
  // The launcher must notice the registered phone on its own; nothing here calls it.
  registerPhone(port);
  ASSERT_TRUE(pumpUntil([&] { return launcher->m_nUIStatus == 2; })) << launcher->m_nUIStatus;
  EXPECT_EQ(launcher->statusText(), "TAVO M100 is ready");
  EXPECT_EQ(connStart(), "0");

  // Losing the phone sets status 1 and m_bLinkstepFirst.
  phone->stop();
  ASSERT_TRUE(pumpUntil([&] { return launcher->m_nUIStatus == 1; }));
  EXPECT_EQ(launcher->m_bLinkstepFirst, 1);
  EXPECT_EQ(launcher->m_bPhoneConnected, 0);

  // With the security check on, the next arrival starts the wizard in
  // security mode once, and shows no phone.
  const auto wizard = installWizard();
  orin::platform::profile::writeString(connInfo(), "SECUINFO", "CONN_START", "1");
  auto again = startPhone({"--link", "usb"}, &port);
  registerPhone(port);
  ASSERT_TRUE(pumpUntil([&] { return calls(wizard) == "-SECURITY\n"; })) << calls(wizard);
  EXPECT_EQ(launcher->m_bLinkstepFirst, 0);
  EXPECT_EQ(launcher->m_nUIStatus, 1);
  // A further device change while the check keeps failing must not start the wizard again; the 300
  // ms pump gives such a start time to show.
  launcher->OnDeviceChange();
  pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(calls(wizard), "-SECURITY\n") << "at most once until the next failed check";
}

TEST_F(LauncherDialogTest, ConnectionMessagesFromOtherProgramsSetTheState) {
  // The record says lower-case usb, which the start-up cases show as another link, yet the message
  // alone decides the status.
  registerPhone("COM77", "usb");
  auto launcher = openLauncher(true);
  // orin-winmsg runs as its own process while the launcher's events are pumped, so the launcher
  // can receive the message before the call returns its exit code.
  auto send = [&](uint32_t message) {
    return orin::test::whilePumping<int>([message] {
      return orin::test::runProgram(
          {orin::test::program("orin-winmsg"), "send", kLauncherTitle, std::to_string(message)});
    });
  };
  ASSERT_EQ(send(WM_CHANGE_USB), 0);
  EXPECT_EQ(launcher->m_nUIStatus, 2) << "the kind comes from the message, not the record";
  EXPECT_EQ(launcher->m_strPhoneModel, "TAVO M100");
  ASSERT_EQ(send(WM_CHANGE_BTH), 0);
  EXPECT_EQ(launcher->m_nUIStatus, 3);
  ASSERT_EQ(send(WM_CHANGE_DCON), 0);
  EXPECT_EQ(launcher->m_nUIStatus, 1);
  EXPECT_EQ(launcher->m_bPhoneConnected, 0);
}

TEST_F(LauncherDialogTest, StateChangesRebuildTheMenusWithoutKeepingTheOldOnes) {
  registerPhone("COM77");
  auto launcher = openLauncher(true);
  // The titled ones: the menu bar keeps an untitled overflow menu of its own.
  // Menus given up wait for deletion until the event loop comes round.
  const auto menus = [&] {
    // Menus given up but not yet deleted would still be counted without flushing the deferred
    // deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto all = launcher->findChildren<QMenu*>();
    return std::count_if(all.begin(), all.end(),
                         [](QMenu* menu) { return !menu->title().isEmpty(); });
  };
  const auto before = menus();
  // After the four state messages the titled menu count must come back to its start; a rebuild
  // that kept the old menus as children would raise it.
  for (const char* message : {"4025", "4024", "4026", "4024"}) {
    ASSERT_EQ(orin::test::whilePumping<int>([message] {
                return orin::test::runProgram(
                    {orin::test::program("orin-winmsg"), "send", kLauncherTitle, message});
              }),
              0);
  }
  EXPECT_TRUE(pumpUntil([&] { return menus() == before; }))
      << menus() << " menus, " << before << " before";
}

// --- running tools and launching ---------------------------------------------

TEST_F(LauncherDialogTest, RunningToolsAreFoundByTheirProgramsAndMutexes) {
  // registerTool returns the tool's folder; the ProcName value is the program name followed by its
  // parameter.
  const auto vibo = registerTool("Vibo", "ProcName", "Vibo -music");
  auto running = runCopy(kSleep, vibo / "Vibo", {"60"});
  ASSERT_TRUE(pumpUntil([&] { return IsProcessRunning((vibo / "Vibo").string()); }));
  // The launcher's own executable must never be taken for a tool.
  EXPECT_FALSE(IsProcessRunning(orin::platform::processExecutable(getpid())))
      << "the launcher's own process never counts";
  EXPECT_EQ(findOtherToolRunning(false).number, kNoTool) << "Vibo counts only with the message";
  EXPECT_EQ(findOtherToolRunning(true).number, kVibo);
  EXPECT_EQ(findOtherToolRunning(true).pid, running->pid());
  EXPECT_EQ(whichToolRuns(), kVibo);
  EXPECT_TRUE(suiteProcessRunning());

  // The Mobiledesk program counts by the mutex of the window it shows.
  const auto mobiledesk =
      registerTool("Mobiledesk", "ContactProcName", "OrinMobiledesk.exe -contact");
  auto desk = runCopy(kSleep, mobiledesk / "OrinMobiledesk.exe", {"60"});
  ASSERT_TRUE(
      pumpUntil([&] { return IsProcessRunning((mobiledesk / "OrinMobiledesk.exe").string()); }));
  running->stop();
  // With Vibo stopped, the Mobiledesk process alone is not reported until its mutex exists.
  EXPECT_EQ(findOtherToolRunning(true).number, kNoTool) << "no mutex: the check goes on";
  orin::platform::ErrorCode error = 0;
  // contacts holds MUTEX_Contacts in this process until the test ends, which is enough for the
  // check to report kPeoplebook.
  auto contacts = orin::platform::NamedMutex::create("MUTEX_Contacts", error);
  EXPECT_EQ(findOtherToolRunning(true).number, kPeoplebook);
  EXPECT_EQ(whichToolRuns(), kPeoplebook);
}

TEST_F(LauncherDialogTest, AnotherRunningToolIsNamedOrTheRequestedOneComesForward) {
  // Two commands of one tool: Syncwell, which runs, and Syncora -SC, which is asked for.
  const auto mirrorsync = registerTool("Mirrorsync", "SyncProcName", "Syncwell");
  registerTool("Mirrorsync", "ConfigProcName", "Syncora -SC");
  writeRecorder(mirrorsync / "Syncora");
  // Syncwell runs with a window, played by orin-winmsg.
  auto syncwell =
      runCopy(orin::test::program("orin-winmsg"), mirrorsync / "Syncwell", {"listen", "Syncwell"});
  ASSERT_TRUE(pumpUntil([] { return orin::platform::findWindow("Syncwell"); }));
  registerPhone("COM77");
  auto launcher = openLauncher(true);
  // Set directly so commands go ahead without a phone answering.
  launcher->m_bPhoneConnected = 1;

  // The next message box is answered OK without being shown.
  MessageBoxHook::setNextAnswer(orin::common::IDOK);
  launcher->OnCommand(kCmdSyncora);
  auto asked = MessageBoxHook::lastRequest();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->text,
            "Other application(Syncwell) of Orin PC Suite is running. Exit it and try again.");
  EXPECT_EQ(asked->caption, "Orin PC Suite");
  EXPECT_EQ(calls(mirrorsync / "Syncora"), "") << "not started";

  MessageBoxHook::reset();
  // With Syncwell running, its own command raises no box and sends Syncwell a message instead; the
  // expected line is what the listening window printed.
  launcher->OnCommand(kCmdSyncNow);
  EXPECT_FALSE(MessageBoxHook::lastRequest());
  EXPECT_EQ(syncwell->readLine(), "274 61728 0") << "Syncwell is asked to come forward";
}

TEST_F(LauncherDialogTest, ToolsStartWithTheirParametersOrSayTheyAreMissing) {
  const auto vibo = registerTool("Vibo", "ProcName", "Vibo -music");
  writeRecorder(vibo / "Vibo");
  const auto pictor = registerTool("Pictor", "ProcName", "Pictor");
  writeRecorder(pictor / "Pictor");
  auto launcher = openLauncher(true);
  launcher->m_bPhoneConnected = 1;

  // The text after the program name in ProcName reaches the program as its argument; Pictor has
  // none and records an empty line.
  launcher->OnCommand(kCmdVibo);
  EXPECT_TRUE(pumpUntil([&] { return calls(vibo / "Vibo") == "-music\n"; }))
      << calls(vibo / "Vibo");
  launcher->OnCommand(kCmdPictor);
  EXPECT_TRUE(pumpUntil([&] { return calls(pictor / "Pictor") == "\n"; }));

  // Medley is not part of this suite: clicking it says so.
  MessageBoxHook::setNextAnswer(orin::common::IDOK);
  launcher->OnCommand(kCmdMedley);
  auto asked = MessageBoxHook::lastRequest();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->text, "Medley is not installed.");
}

TEST_F(LauncherDialogTest, ASyncProgramThatDoesNotStayFreesTheOtherSyncCommand) {
  const auto mirrorsync = registerTool("Mirrorsync", "ConfigProcName", "Syncora -SC");
  // m_nSyncRunning is 1 right after the command and must drop to 0 once the recorder exits.
  writeRecorder(mirrorsync / "Syncora");  // ends at once
  auto launcher = openLauncher(true);
  launcher->m_bPhoneConnected = 1;
  launcher->OnCommand(kCmdSyncora);
  EXPECT_EQ(launcher->m_nSyncRunning, 1);
  EXPECT_TRUE(pumpUntil([&] { return launcher->m_nSyncRunning == 0; }));
  EXPECT_EQ(calls(mirrorsync / "Syncora"), "-SC\n");

  // 1279 highlights a sync button's text.
  launcher->sendMessage(WM_SYNC_HIGHLIGHT, kCmdSyncora);
  EXPECT_EQ(launcher->syncButtonStyle(kCmdSyncora), "color: #3232ff;");
  EXPECT_EQ(launcher->syncButtonStyle(kCmdSyncNow), "");
}

TEST_F(LauncherDialogTest, ExitIsGrayedWhileASuiteProcessRunsOrAModalDialogIsOpen) {
  auto launcher = openLauncher(true);
  // Exit is the last item of the tray menu.
  auto exitEnabled = [&] { return launcher->trayMenuItems().back().enabled; };
  EXPECT_TRUE(exitEnabled());
  launcher->m_bModalOpen = 1;
  EXPECT_FALSE(exitEnabled());
  launcher->m_bModalOpen = 0;
  // A sleeping copy named Helper in the suite's base folder is enough to gray Exit, though Helper
  // is no registered tool.
  auto tool = runCopy(kSleep, base_ / "Helper", {"60"});
  ASSERT_TRUE(pumpUntil([&] { return !exitEnabled(); }));
}

// --- options -----------------------------------------------------------------

TEST_F(LauncherDialogTest, StartWithTheDesktopWritesTheRunValueAndItsAutostartEntry) {
  using orin::platform::Hive;
  namespace registry = orin::platform::registry;
  CSuiteConfig settings(configPath());
  // Without the Run key the call returns false and leaves STARTWINDOW at 0.
  EXPECT_FALSE(applyStartWithDesktop(true, settings)) << "no Run key: nothing changes";
  EXPECT_EQ(config("PROG_SETTING", "STARTWINDOW"), "0");

  ASSERT_EQ(registry::createKey(Hive::LocalMachine, kRunKey), 0u);
  // The value quotes the Windows-style path to Hubmate_Setup.exe and adds /tray.
  const std::string expected = "\"" + base_.string() + "\\Hubmate_Setup.exe\" /tray";
  // Applying twice gives the same single value.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(applyStartWithDesktop(true, settings));
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kRunKey, "Hubmate"), expected);
  }
  EXPECT_EQ(config("PROG_SETTING", "STARTWINDOW"), "1");
  const auto entry = orin::platform::autostartDir() / "orin-run-Hubmate.desktop";
  const std::string text = orin::test::readFile(entry.string());
  // In the autostart entry the path takes forward slashes and each argument is quoted.
  EXPECT_NE(text.find("Exec=\"" + base_.string() + "/Hubmate_Setup.exe\" \"/tray\"\n"),
            std::string::npos)
      << text;

  // Turning it off removes both the value and the entry and writes STARTWINDOW 0.
  ASSERT_TRUE(applyStartWithDesktop(false, settings));
  EXPECT_FALSE(registry::readString(Hive::LocalMachine, kRunKey, "Hubmate"));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(config("PROG_SETTING", "STARTWINDOW"), "0");
  EXPECT_TRUE(applyStartWithDesktop(false, settings)) << "no value to delete is fine";
}

TEST_F(LauncherDialogTest, OptionDialogsShowAndWriteTheirSettings) {
  // The Run key must exist for accepting the option dialog to write STARTWINDOW.
  orin::platform::registry::createKey(orin::platform::Hive::LocalMachine, kRunKey);
  HubText text((std::filesystem::path(orin::test::binDir()) / "locale").string());
  orin::platform::profile::writeString(configPath(), "PROG_SETTING", "STARTWINDOW", "0");
  // STARTWINDOW 0 shows unchecked; the click toggles it and accept writes 1.
  CDlgOption option(text, configPath());
  EXPECT_FALSE(option.startChecked());
  option.OnClickButton(CDlgOption::IDC_WINDOWSTART);
  EXPECT_TRUE(option.startChecked());
  option.accept();
  EXPECT_EQ(config("PROG_SETTING", "STARTWINDOW"), "1");

  // CONN_START missing: the check is off, and OK writes "0".
  auto wizardOption = CDlgWizardOption::create(text);
  ASSERT_TRUE(wizardOption);
  EXPECT_FALSE(wizardOption->securityChecked());
  wizardOption->accept();
  EXPECT_EQ(connStart(), "0");
  wizardOption = CDlgWizardOption::create(text);
  wizardOption->setSecurityChecked(true);
  wizardOption->accept();
  // A checked box is written as 1 and shown checked by the next dialog.
  EXPECT_EQ(connStart(), "1");
  EXPECT_TRUE(CDlgWizardOption::create(text)->securityChecked());

  // Without ProductDir the connection folder cannot be found and create returns nullptr.
  orin::platform::registry::deleteValue(orin::platform::Hive::LocalMachine,
                                        orin::common::kSuiteCommonKey, "ProductDir");
  EXPECT_EQ(CDlgWizardOption::create(text), nullptr) << "no connection folder: no dialog";
}

}  // namespace
