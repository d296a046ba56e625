// The loaded connector: its three entries, its windows, and the sync
// configuration calling it as the user's "PIM Properties" button does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "Mailbridge.h"
#include "orin/platform/library.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "qt_app.h"
#include "source_files.h"
#include "sync_lang.h"
#include "syncora_dlg.h"

namespace orin::test {
namespace {

// The environment is set before the library loads, so the connector finds no session bus and reads
// its sources from the test's home. The three entry points are looked up once; each test checks
// them before calling.
class MailbridgeLibraryTest : public HomeTest {
 protected:
  MailbridgeLibraryTest() {
    qtApp();
    // The connector's session bus leads nowhere: the store is the files.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home().file("no-bus")).c_str(), 1);
    setenv("XDG_CONFIG_HOME", home().file("config").c_str(), 1);
    // EXPECT rather than ASSERT, since a constructor cannot return early; the destructor frees the
    // module only when it loaded.
    module_ = platform::LoadLibrary(binDir() + "/Mailbridge.dll");
    EXPECT_NE(module_, nullptr);
    initialize_ = reinterpret_cast<PFN_Mailbridge_Initialize>(
        platform::GetProcAddress(module_, "Initialize"));
    setProfile_ = reinterpret_cast<PFN_Mailbridge_SetProfile>(
        platform::GetProcAddress(module_, "SetProfile"));
    terminate_ =
        reinterpret_cast<PFN_Mailbridge_Terminate>(platform::GetProcAddress(module_, "Terminate"));
  }
  ~MailbridgeLibraryTest() override {
    if (module_) platform::FreeLibrary(module_);
  }

  // Acts on the connector's next modal window as the user would.
  static void whenShown(std::function<void(QWidget*)> act) {
    // The zero-delay timer runs only once an event loop turns, which is inside the connector's
    // modal call. So whenShown must be called before the entry that opens the window, and it then
    // waits for the modal widget to appear.
    QTimer::singleShot(0, [act] {
      ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
      act(QApplication::activeModalWidget());
    });
  }

  // Picks the row whose text starts with the name and presses OK.
  static void pick(QWidget* chooser, const QString& name) {
    // Rows start with the source's name and may go on; exactly one row must match before OK is
    // pressed.
    auto* list = chooser->findChild<QListWidget*>("sources");
    ASSERT_NE(list, nullptr);
    auto found = list->findItems(name, Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found.front());
    static_cast<QDialog*>(chooser)->accept();
  }

  std::string chosen(const std::string& key) const {
    // Choices are stored in Mailbridge.ini in the home, section "PROFILE 35001"; a missing key
    // reads as "".
    return platform::profile::readString(home().file("Mailbridge.ini"), "PROFILE 35001", key, "");
  }

  platform::ModuleHandle module_ = nullptr;
  PFN_Mailbridge_Initialize initialize_ = nullptr;
  PFN_Mailbridge_SetProfile setProfile_ = nullptr;
  PFN_Mailbridge_Terminate terminate_ = nullptr;
};

TEST_F(MailbridgeLibraryTest, TheUserChoosesASourcePerKind) {
  writeSourceFiles(home().file("config/evolution/sources"));
  ASSERT_TRUE(initialize_ && setProfile_ && terminate_);
  ASSERT_EQ(initialize_(), 0);
  whenShown([](QWidget* chooser) { pick(chooser, "Team tasks"); });
  EXPECT_EQ(setProfile_("35001", MAILBRIDGE_TODO), 0);
  EXPECT_EQ(chosen("TODO"), "7a8b9c-work-tasks");

  // The choice is shown again; Cancel keeps it.
  whenShown([](QWidget* chooser) {
    auto* list = chooser->findChild<QListWidget*>("sources");
    EXPECT_TRUE(list->currentItem() && list->currentItem()->text().startsWith("Team tasks"));
    static_cast<QDialog*>(chooser)->reject();
  });
  EXPECT_EQ(setProfile_("35001", MAILBRIDGE_TODO), 0);
  EXPECT_EQ(chosen("TODO"), "7a8b9c-work-tasks");

  // An unknown kind returns 1, and after Terminate any call returns 2.
  EXPECT_EQ(setProfile_("35001", 4), 1);
  EXPECT_EQ(terminate_(), 0);
  EXPECT_EQ(setProfile_("35001", MAILBRIDGE_CONTACTS), 2);
}

// With no source files written, Initialize shows the box named MailbridgeNoStore and returns 1.
TEST_F(MailbridgeLibraryTest, NoStoreIsToldAndRefused) {
  ASSERT_TRUE(initialize_);
  bool told = false;
  whenShown([&told](QWidget* box) {
    told = box->objectName() == "MailbridgeNoStore";
    static_cast<QDialog*>(box)->accept();
  });
  EXPECT_EQ(initialize_(), 1);
  EXPECT_TRUE(told);
}

TEST_F(MailbridgeLibraryTest, TheSyncConfigurationCallsTheConnector) {
  writeSourceFiles(home().file("config/evolution/sources"));
  platform::registry::writeString(
      platform::Hive::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData",
      home().file("AppData"));
  const syncora::SyncLang lang(binDir() + "/Sync_lang.opt");
  syncora::CSyncoraDlg dialog(lang, "35001", binDir());
  whenShown([](QWidget* chooser) { pick(chooser, "Family"); });
  // The Contacts properties call reaches the connector's chooser; it stores both the source's uid
  // and its name.
  dialog.openProperties(syncora::Contacts);
  EXPECT_EQ(chosen("CONTACTS"), "0f1e2d-family");
  EXPECT_EQ(chosen("CONTACTS_NAME"), "Family");
}

}  // namespace
}  // namespace orin::test
