/*
 * Reads and writes the two launcher settings. The first is the autostart Run value under the
 * machine hive plus STARTWINDOW in the suite configuration. The second is CONN_START in the
 * [SECUINFO] section of Conninfo.ini, found through the ProductDir registry value.
 */
#include "hub_options.h"

#include "orin/common/registry_key.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"

namespace orin::launcher {

namespace {

constexpr const char* kSecuSection = "SECUINFO";
constexpr const char* kConnStart = "CONN_START";

}  // namespace

std::string autostartCommand(const std::string& basePath) {
  // E.g. base "C:\Orin" gives "\"C:\Orin\Hubmate_Setup.exe\" /tray"; the quotes keep a path with
  // spaces whole.
  return "\"" + basePath + "\\Hubmate_Setup.exe\" /tray";
}

bool applyStartWithDesktop(bool on, const CSuiteConfig& config) {
  using platform::Hive;
  if (!platform::registry::keyExists(Hive::LocalMachine, kRunKey)) return false;
  if (on) {
    auto basePath =
        common::RegistryKey(Hive::LocalMachine, common::kSuiteKey).readString("BasePath");
    if (basePath)
      platform::registry::writeString(Hive::LocalMachine, kRunKey, kRunValue,
                                      autostartCommand(*basePath));
  } else {
    platform::registry::deleteValue(Hive::LocalMachine, kRunKey, kRunValue);
  }
  // Reached also when BasePath is missing, so STARTWINDOW can be 1 without a Run value.
  return config.writeStartWindow(on ? 1 : 0);
}

std::optional<std::string> connInfoPath() {
  auto dir = common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteCommonKey)
                 .readString("ProductDir");
  if (!dir) return std::nullopt;
  return *dir + "/Conninfo.ini";
}

std::optional<int> readConnStart() {
  auto file = connInfoPath();
  if (!file) return std::nullopt;
  return static_cast<int>(
      platform::GetPrivateProfileInt(kSecuSection, kConnStart, 2, file->c_str()));
}

std::optional<int> readConnStartForCheck() {
  auto value = readConnStart();
  // A nullopt compares unequal to 2, so a missing file passes through as nullopt without writing.
  if (value == 2) {
    writeConnStart(0);
    return 0;
  }
  return value;
}

bool writeConnStart(int value) {
  auto file = connInfoPath();
  return file &&
         platform::profile::writeString(*file, kSecuSection, kConnStart, std::to_string(value));
}

}  // namespace orin::launcher
