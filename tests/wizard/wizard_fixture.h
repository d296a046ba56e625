#pragma once
// A wizard test's world: its own ORIN_HOME with the suite's registry values
// and folders, the real LinkCore and Ferrylink from the build, the virtual
// phone and a launcher window played by orin-winmsg.
#include <unistd.h>

#include <QAbstractButton>
#include <filesystem>
#include <memory>

#include "child_process.h"
#include "linkstep_dlg.h"
#include "orin/common/registry_key.h"
#include "orin/platform/profile.h"
#include "orin/platform/window.h"
#include "qt_app.h"
#include "test_home.h"

namespace orin::test {

class WizardTest : public HomeTest {
 protected:
  WizardTest() : lang_((std::filesystem::path(binDir()) / "Linkstep.opt").string(), "LINKSTEP") {
    qtApp();
    productDir_ = home().path() / "Common";
    helpDir_ = home().path() / "Help";
    std::filesystem::create_directories(productDir_);
    std::filesystem::create_directories(helpDir_);
    using platform::Hive;
    platform::registry::writeString(Hive::LocalMachine, common::kSuiteCommonKey, "ProductDir",
                                    productDir_.string());
    platform::registry::writeString(Hive::LocalMachine, common::kSuiteKey, "HelpPath",
                                    helpDir_.string());
  }

  std::string connectionFile() const { return (productDir_ / "Conninfo.ini").string(); }
  std::optional<std::string> connValue(const char* key) const {
    return platform::profile::readString(connectionFile(), "CONNINFO", key);
  }
  wizard::LinkstepSettings settings() const { return {productDir_.string(), helpDir_.string()}; }

  // The virtual phone, once all its ports are plugged in.
  std::unique_ptr<ChildProcess> startPhone(const std::vector<std::string>& options, int ports) {
    // The phone's file store serves its OBEX port (and the security code);
    // each phone of a test has its own.
    const auto store = home().path() / ("phone-store-" + std::to_string(phonePorts_.size()));
    std::filesystem::create_directories(store);
    std::vector<std::string> argv{program("orin-virtual-phone"), "--store", store.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto phone = std::make_unique<ChildProcess>(argv);
    for (int i = 0; i < ports; ++i) {
      auto line = phone->waitForLine("COM");
      EXPECT_TRUE(line) << "the virtual phone did not plug in";
      if (!line) break;
      phonePorts_.push_back(line->substr(0, line->find(' ')));
    }
    return phone;
  }

  std::unique_ptr<ChildProcess> startLauncher() {
    auto launcher = std::make_unique<ChildProcess>(
        std::vector<std::string>{program("orin-winmsg"), "listen", wizard::kLauncherTitle});
    EXPECT_TRUE(pumpUntil([] { return platform::findWindow(wizard::kLauncherTitle); }));
    return launcher;
  }

  std::unique_ptr<wizard::CLinkstepDlg> openWizard(bool securityMode, int minimumSearchTicks = 2) {
    auto dialog = std::make_unique<wizard::CLinkstepDlg>(lang_, settings(), securityMode);
    if (minimumSearchTicks) dialog->setMinimumSearchTicks(minimumSearchTicks);
    dialog->show();
    return dialog;
  }

  static bool waitForPage(wizard::CLinkstepDlg& dialog, const QString& page,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return pumpUntil([&] { return dialog.currentPageName() == page; }, timeout);
  }

  template <class Widget = QAbstractButton>
  static Widget* child(wizard::CLinkstepDlg& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Clicks an enabled, visible button; false when it cannot be clicked.
  static bool click(wizard::CLinkstepDlg& dialog, const char* name) {
    QAbstractButton* button = child(dialog, name);
    if (!button || !button->isEnabled() || !button->isVisibleTo(&dialog)) return false;
    button->click();
    return true;
  }

  // Choice page → cable page → search; returns the page the search led to.
  QString search(wizard::CLinkstepDlg& dialog, const char* cableButton) {
    EXPECT_TRUE(click(dialog, cableButton));
    EXPECT_TRUE(click(dialog, "nextButton"));
    EXPECT_EQ(dialog.currentPageName(), "searchPage");
    pumpUntil([&] { return dialog.currentPageName() != "searchPage"; }, std::chrono::seconds(60));
    return dialog.currentPageName();
  }

  common::LangText lang_;
  std::filesystem::path productDir_;
  std::filesystem::path helpDir_;
  std::vector<std::string> phonePorts_;
};

}  // namespace orin::test
