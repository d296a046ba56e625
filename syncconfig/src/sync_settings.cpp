/*
 * Finds a phone's settings folder and reads and writes the CHECK and DATA strings of its
 * SyncConfig.ini, then turns those strings into digits and back. Every read and write calls
 * syncConfigPath, which goes through settingsFolder, so the folder is created again if needed
 * before each profile call. The digit helpers share digitAt, which gives kNoDigit for positions
 * past the end of a short value, and toData writes such positions back as 0.
 */
#include "sync_settings.h"

#include <cstdlib>
#include <system_error>

#include "orin/platform/profile.h"
#include "orin/platform/registry.h"

namespace orin::syncora {

namespace {

constexpr const char* kSection = "CONFIG";
// Values are read into a buffer of this size, as the sync program does.
constexpr uint32_t kValueBufferSize = 1024;

// Uses XDG_DATA_HOME when it is set and not empty, else $HOME/.local/share, and ./.local/share
// when HOME is unset.
std::filesystem::path xdgDataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".local" / "share";
}

// The registry value is used only when it is present and not empty; otherwise the XDG folder is
// used.
std::filesystem::path applicationDataFolder() {
  auto appData = platform::registry::readString(
      platform::Hive::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData");
  if (appData && !appData->empty()) return *appData;
  return xdgDataHome();
}

// The profile key as one folder name.
std::string folderName(const std::string& profileKey) {
  // Only "." and ".." are replaced whole; any other key keeps every character except '/', so
  // "35/12" becomes "35_12".
  if (profileKey == "." || profileKey == "..") return "_";
  std::string name = profileKey;
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

std::string readValue(const std::string& profileKey, const char* key) {
  char buffer[kValueBufferSize] = {};
  const std::string file = syncConfigPath(profileKey);
  platform::GetPrivateProfileString(kSection, key, "", buffer, kValueBufferSize, file.c_str());
  return buffer;
}

void writeValue(const std::string& profileKey, const char* key, const std::string& value) {
  const std::string file = syncConfigPath(profileKey);
  platform::WritePrivateProfileString(kSection, key, value.c_str(), file.c_str());
}

}  // namespace

std::filesystem::path settingsFolder(const std::string& profileKey) {
  std::filesystem::path folder =
      applicationDataFolder() / "Orin Electronics" / "UMTS" / "Orin PC Suite 2" / "Orin Mirrorsync";
  if (!profileKey.empty()) folder /= folderName(profileKey);
  std::error_code error;
  std::filesystem::create_directories(folder, error);  // a failure shows as a failed write
  return folder;
}

std::string syncConfigPath(const std::string& profileKey) {
  return (settingsFolder(profileKey) / "SyncConfig.ini").string();
}

std::string syncResultPath(const std::string& profileKey) {
  return (settingsFolder(profileKey) / "SyncResult.log").string();
}

std::string readCheck(const std::string& profileKey) { return readValue(profileKey, "CHECK"); }
std::string readData(const std::string& profileKey) { return readValue(profileKey, "DATA"); }
void writeCheck(const std::string& profileKey, const std::string& value) {
  writeValue(profileKey, "CHECK", value);
}
void writeData(const std::string& profileKey, const std::string& value) {
  writeValue(profileKey, "DATA", value);
}

void writeDefaults(const std::string& profileKey) {
  // Only an empty or missing value is replaced, so a stored "10" stays even though it is shorter
  // than the default.
  if (readCheck(profileKey).empty()) writeCheck(profileKey, kDefaultCheck);
  if (readData(profileKey).empty()) writeData(profileKey, kDefaultData);
}

int digitAt(const std::string& value, size_t index) {
  if (index >= value.size()) return kNoDigit;
  // Any character gives a number, for example 'a' gives 49 and ' ' gives -16, and '/' gives -1,
  // the same as kNoDigit. Callers must check the range themselves.
  return static_cast<unsigned char>(value[index]) - '0';
}

SyncOptions SyncOptions::fromData(const std::string& data) {
  SyncOptions options;
  // Reads exactly kOptionCount (14) positions; characters past the fourteenth are ignored, and
  // missing ones become kNoDigit.
  for (size_t i = 0; i < options.value.size(); ++i) options.value[i] = digitAt(data, i);
  return options;
}

std::string SyncOptions::toData() const {
  std::string data;
  // For example, fromData("12") followed by toData() gives "12000000000000".
  for (int digit : value) data += static_cast<char>('0' + (digit >= 0 && digit <= 9 ? digit : 0));
  return data;
}

std::array<bool, 4> checksFromValue(const std::string& check) {
  std::array<bool, 4> checks{};
  // Only the digit 1 turns a box on. "1x01" gives on, off, off, on, and a missing position is off.
  for (size_t i = 0; i < checks.size(); ++i) checks[i] = digitAt(check, i) == 1;
  return checks;
}

std::string checkValue(const std::array<bool, 4>& checks) {
  std::string value;
  for (bool on : checks) value += on ? '1' : '0';
  return value;
}

Option applicationOption(DataKind kind) {
  constexpr Option options[] = {ContactApplication, CalendarApplication, TodoApplication,
                                MemoApplication};
  return options[kind];
}

Option directionOption(DataKind kind) {
  constexpr Option options[] = {ContactDirection, CalendarDirection, TodoDirection, MemoDirection};
  return options[kind];
}

// These compare against kOutlook (0) and kPcToPhone (1), so kNoDigit enables neither.
bool propertiesAvailable(int application) { return application == kOutlook; }
bool entriesChoiceEnabled(int direction) { return direction == kPcToPhone; }

}  // namespace orin::syncora
