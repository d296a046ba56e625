/*
 * Reads the suite's install folder and help folder from the machine's registry, and keeps the
 * security-at-connect switch in the connection file in that install folder.
 */
#include "linkstep_settings.h"

#include <filesystem>

#include "orin/common/registry_key.h"
#include "orin/platform/profile.h"

namespace orin::wizard {

namespace {
constexpr const char* kSecuritySection = "SECUINFO";
constexpr const char* kSecurityKey = "CONN_START";
}  // namespace

std::string LinkstepSettings::connectionFile() const {
  // The connection file is Conninfo.ini directly in productDir.
  return (std::filesystem::path(productDir) / "Conninfo.ini").string();
}

std::optional<LinkstepSettings> readLinkstepSettings() {
  using common::RegistryKey;
  LinkstepSettings settings;
  settings.productDir =
      RegistryKey(platform::Hive::LocalMachine, common::kSuiteCommonKey).readText("ProductDir");
  settings.helpPath =
      RegistryKey(platform::Hive::LocalMachine, common::kSuiteKey).readText("HelpPath");
  // If either value is missing or empty, no settings are returned at all.
  if (settings.productDir.empty() || settings.helpPath.empty()) return std::nullopt;
  return settings;
}

bool readSecurityAtConnect(const std::string& connectionFile) {
  // A missing key reads as 0, so the switch is off by default.
  return platform::profile::readInt(connectionFile, kSecuritySection, kSecurityKey, 0) != 0;
}

void writeSecurityAtConnect(const std::string& connectionFile, bool on) {
  // Stored as the text 1 or 0, which readSecurityAtConnect reads back as an integer.
  platform::profile::writeString(connectionFile, kSecuritySection, kSecurityKey, on ? "1" : "0");
}

}  // namespace orin::wizard
