#pragma once
// A launcher test's world: its own ORIN_HOME with an installed suite folder
// (BasePath) that holds config.ini and Common/ with the real LinkCore, the
// suite's registry values, tools played by small programs, and the virtual
// phone. The test works from BasePath, as the launcher does.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "child_process.h"
#include "hubmate_dlg.h"
#include "orin/common/registry_key.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "qt_app.h"
#include "test_home.h"

namespace orin::test {

class LauncherTest : public HomeTest {
 protected:
  LauncherTest() {
    qtApp();
    // A '-' in the folder's name must not disturb the process-name split.
    base_ = home().path() / "orin-pc-suite2";
    std::filesystem::create_directories(base_ / "Common");
    std::filesystem::copy_file(std::filesystem::path(binDir()) / "config.ini", configPath());
    std::filesystem::create_symlink(std::filesystem::path(binDir()) / "LinkCore.so",
                                    base_ / "Common" / "LinkCore.so");
    using platform::Hive;
    platform::registry::writeString(Hive::LocalMachine, common::kSuiteKey, "BasePath",
                                    base_.string());
    platform::registry::writeString(Hive::LocalMachine, common::kSuiteCommonKey, "ProductDir",
                                    (base_ / "Common").string());
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(base_);
  }
  ~LauncherTest() override { std::filesystem::current_path(previousDir_); }

  std::string configPath() const { return (base_ / "config.ini").string(); }
  std::string connInfo() const { return (base_ / "Common" / "Conninfo.ini").string(); }
  std::optional<std::string> config(const char* section, const char* key) const {
    return platform::profile::readString(configPath(), section, key);
  }

  std::unique_ptr<launcher::CHubmateDlg> openLauncher(bool trayMode = false) {
    auto dialog = std::make_unique<launcher::CHubmateDlg>(
        trayMode, configPath(), (std::filesystem::path(binDir()) / "locale").string());
    EXPECT_TRUE(dialog->OnInitDialog());
    return dialog;
  }

  // Registers a tool: its folder key with ProductDir and the process-name
  // value; returns the folder.
  std::filesystem::path registerTool(const std::string& folderKey, const char* valueName,
                                     const std::string& value) {
    const auto folder = base_ / folderKey;
    std::filesystem::create_directories(folder);
    const std::string key = std::string(common::kSuiteKey) + "\\" + folderKey;
    platform::registry::writeString(platform::Hive::LocalMachine, key, "ProductDir",
                                    folder.string());
    platform::registry::writeString(platform::Hive::LocalMachine, key, valueName, value);
    return folder;
  }

  // A program that records each start's arguments in FILE.calls and ends.
  static void writeRecorder(const std::filesystem::path& file) {
    writeFile(file.string(), "#!/bin/sh\necho \"$*\" >> \"$0.calls\"\n");
    chmod(file.c_str(), 0755);
  }
  static std::string calls(const std::filesystem::path& file) {
    return readFile(file.string() + ".calls");
  }

  // A real process whose executable is `file` (a copy of a small program).
  static std::unique_ptr<ChildProcess> runCopy(const std::string& original,
                                               const std::filesystem::path& file,
                                               std::vector<std::string> arguments) {
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
    chmod(file.c_str(), 0755);
    arguments.insert(arguments.begin(), file.string());
    return std::make_unique<ChildProcess>(arguments);
  }

  // The virtual phone; its first port (the data-modem port) in *port.
  std::unique_ptr<ChildProcess> startPhone(std::vector<std::string> options, std::string* port) {
    const auto store = home().path() / ("store" + std::to_string(++phones_));
    std::filesystem::create_directories(store);
    std::vector<std::string> argv{program("orin-virtual-phone"), "--store", store.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto phone = std::make_unique<ChildProcess>(argv);
    auto line = phone->waitForLine("COM");
    EXPECT_TRUE(line) << "the virtual phone did not plug in";
    if (line && port) *port = line->substr(0, line->find(' '));
    // The other ports of the phone follow its first.
    for (auto next = phone->readLine(std::chrono::milliseconds(500));
         next && next->rfind("COM", 0) == 0;
         next = phone->readLine(std::chrono::milliseconds(500))) {
    }
    return phone;
  }

  // The connection record of the default virtual phone on the port.
  void registerPhone(const std::string& port, const std::string& device = "USB") const {
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"CONN_TRANS", "11"},
                                                          {"CONN_PHONE", "TAVO M100"},
                                                          {"CONN_DEVICE", device},
                                                          {"CONN_PORT", port},
                                                          {"CONN_IMEI", "356938035643809"}})
      platform::profile::writeString(connInfo(), "CONNINFO", key, value);
  }

  std::filesystem::path base_;
  std::filesystem::path previousDir_;
  int phones_ = 0;
};

}  // namespace orin::test
