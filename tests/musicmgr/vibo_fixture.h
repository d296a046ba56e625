#pragma once
// The music manager's tests: each runs in its own ORIN_HOME with a program
// folder holding the shipped vibo.opt, and the program's language set to it.
#include <filesystem>
#include <memory>

#include "app/start_rules.h"
#include "orin/common/message_box.h"
#include "orin/common/program_text.h"
#include "orin/shelfdb/shelfdb.h"
#include "qt_app.h"
#include "settings/app_settings.h"
#include "test_home.h"
#include "ui/orin_music_dlg.h"

namespace orin::test {

class ViboTest : public HomeTest {
 protected:
  ViboTest() : programDir_(home().path() / "Vibo") {
    // One roomy screen, so window sizes are not held by a small default.
    static const std::string platform =
        "offscreen:configfile=" + sourceDir() + "/tests/musicmgr/offscreen_screen.json";
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    qtApp();
    std::filesystem::create_directories(programDir_);
    std::filesystem::copy_file(
        std::filesystem::path(sourceDir()) / "lang" / musicmgr::kLanguageFile,
        programDir_ / musicmgr::kLanguageFile);
    common::setProgramLanguage(common::LangText((programDir_ / musicmgr::kLanguageFile).string(),
                                                musicmgr::kLanguageSection));
    common::MessageBoxHook::reset();
  }
  ~ViboTest() override {
    dialog_.reset();
    common::MessageBoxHook::reset();
    DB_SetDBFilename((programDir_ / "closed.db").string());
  }

  std::string dir() const { return programDir_.string(); }
  std::string dbPath() const { return (programDir_ / musicmgr::kDatabaseFile).string(); }
  std::string cfgPath() const { return (programDir_ / musicmgr::kSettingsFile).string(); }
  static QString text(const char* name) { return common::LoadLangString(name); }

  // The main dialog through its start-up (without the splash's wait).
  musicmgr::COrinMusicSWDlg* openDialog(bool* started = nullptr) {
    dialog_ = std::make_unique<musicmgr::COrinMusicSWDlg>(
        settings_, musicmgr::COrinMusicSWDlg::Options{dir(), 0});
    const bool ok = dialog_->OnInitDialog();
    if (started) *started = ok;
    return ok ? dialog_.get() : nullptr;
  }
  void closeDialog() {
    if (dialog_) dialog_->reject();
    dialog_.reset();
  }

  musicmgr::AppSettings settings_;
  std::unique_ptr<musicmgr::COrinMusicSWDlg> dialog_;

 private:
  std::filesystem::path programDir_;
};

}  // namespace orin::test
