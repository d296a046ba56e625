/*
 * Reads and writes the launcher's INI settings through the platform profile calls: program
 * settings from PROG_SETTING, and ten integer tool switches from whichever section is asked for.
 * The integer reads pass the field's current value as their default, so a missing key keeps what
 * the object already holds (1 on a fresh object). readForModel layers a model group's switches
 * over that state. The write methods change only keys in the file and leave the in-memory fields
 * as they are.
 */
#include "suite_config.h"

#include <QString>
#include <filesystem>

#include "orin/platform/library.h"
#include "orin/platform/profile.h"

namespace orin::launcher {

namespace {

// Key names in ToolSwitch order; readSwitches indexes both arrays with the same i, so the two
// orders must stay matched.
constexpr std::array<const char*, kSwitchCount> kSwitchKeys = {
    "MEDLEY",    "VIBO",   "FILEBAY",  "PEOPLEBOOK",    "TEXTBAY",
    "VAULTKEEP", "WEBHOP", "ALLTOOLS", "ALLMULTIMEDIA", "PICTOR"};

constexpr uint32_t kVersionBuffer = 1024;

}  // namespace

CSuiteConfig::CSuiteConfig(std::string iniPath) : m_strIniPath(std::move(iniPath)) {}

std::string CSuiteConfig::besideProgram() {
  return (std::filesystem::path(platform::programDir()) / "config.ini").string();
}

void CSuiteConfig::readProgSettings() {
  const char* file = m_strIniPath.c_str();
  // The zero fill keeps the buffer terminated even if nothing is written into it.
  char version[kVersionBuffer] = {};
  platform::GetPrivateProfileString(kProgSection, "VERSION", "", version, sizeof version, file);
  m_strVersion = version;
  m_nStartWindow = static_cast<int>(
      platform::GetPrivateProfileInt(kProgSection, "STARTWINDOW", m_nStartWindow, file));
  m_nGroupSave = static_cast<int>(
      platform::GetPrivateProfileInt(kProgSection, "GROUPSAVE", m_nGroupSave, file));
  m_strModel = platform::profile::readString(m_strIniPath, kProgSection, "MODEL", "");
}

void CSuiteConfig::readModeSettings() { readSwitches(kModeSection); }

void CSuiteConfig::readSwitches(const char* section) {
  for (size_t i = 0; i < kSwitchCount; ++i)
    m_nSwitches[i] = static_cast<int>(platform::GetPrivateProfileInt(
        section, kSwitchKeys[i], m_nSwitches[i], m_strIniPath.c_str()));
}

void CSuiteConfig::readForModel(const std::string& model) {
  readProgSettings();
  // MODE_SETTING is not read here, so a model in no group keeps whatever switches were read
  // before.
  if (auto group = groupOf(model)) readSwitches(group->c_str());
}

std::optional<std::string> CSuiteConfig::groupOf(const std::string& model) {
  if (model.empty()) return std::nullopt;
  // The model is upper-cased and matched as a substring, so a partial model matches too: "qm11"
  // finds "QM115;QM116", the first group listed.
  const std::string upper = QString::fromStdString(model).toUpper().toStdString();
  for (const char* group : kModelGroups)
    if (std::string_view(group).find(upper) != std::string_view::npos) return std::string(group);
  return std::nullopt;
}

int CSuiteConfig::visibleGroupCount() const {
  return isOn(ToolSwitch::Webhop) + isOn(ToolSwitch::AllTools) + isOn(ToolSwitch::AllMultimedia);
}

bool CSuiteConfig::writeStartWindow(int value) const {
  return platform::profile::writeString(m_strIniPath, kProgSection, "STARTWINDOW",
                                        std::to_string(value));
}

bool CSuiteConfig::writeGroupSave(int value) const {
  return platform::profile::writeString(m_strIniPath, kProgSection, "GROUPSAVE",
                                        std::to_string(value));
}

bool CSuiteConfig::writeModel(const std::string& model) const {
  return platform::profile::writeString(m_strIniPath, kProgSection, "MODEL", model);
}

}  // namespace orin::launcher
