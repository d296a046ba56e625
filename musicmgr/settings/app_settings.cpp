/*
 * Moves AppSettings to and from the key file vibo.cfg in the program folder through the platform
 * profile functions. LoadSettings reads each key with a default and repairs values out of range.
 * SaveSettings writes the same sections and key names back, so both lists must keep identical
 * spellings. The latest_songs rules only change the settings in memory, and writing them still
 * needs SaveSettings.
 */
#include "app_settings.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "orin/platform/profile.h"

namespace orin::musicmgr {

namespace fs = std::filesystem;

namespace {

// The buffer length passed to each text read.
constexpr uint32_t kValueBufferSize = 260;

class SettingsFile {
 public:
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  std::string text(const char* section, const char* key, const std::string& defaultValue) const {
    // Zero-filled, so the buffer reads as an empty string when nothing is written into it.
    std::vector<char> buffer(kValueBufferSize, '\0');
    platform::GetPrivateProfileString(section, key, defaultValue.c_str(), buffer.data(),
                                      kValueBufferSize, path_.c_str());
    return buffer.data();
  }
  // The C library's decimal conversion: leading digits, 0 for none; values
  // beyond 32 bits are held at the limits instead of wrapping.
  int32_t number(const char* section, const char* key, const char* defaultValue) const {
    const long long value = std::strtoll(text(section, key, defaultValue).c_str(), nullptr, 10);
    // "99999999999" is stored as 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  }
  void write(const char* section, const char* key, const std::string& value) const {
    platform::WritePrivateProfileString(section, key, value.c_str(), path_.c_str());
  }
  void write(const char* section, const char* key, int32_t value) const {
    // Integers are written as decimal text, which number() reads back.
    write(section, key, std::to_string(value));
  }

 private:
  std::string path_;
};

std::string settingsPath(const std::string& programDir) {
  // The path join inserts a separator whether or not programDir ends in one.
  return (fs::path(programDir) / "vibo.cfg").string();
}

std::string chooseUploadPath(const std::string& stored, const std::string& programDir) {
  const std::string fallback = (fs::path(programDir) / "orinupload").string();
  std::error_code ec;
  // Creation errors are ignored; the existence tests below decide. The order of choice is the
  // stored path, then this fallback, then HOME, then "/".
  fs::create_directories(fallback, ec);
  if (IsExistingFolder(stored)) return stored;
  if (IsExistingFolder(fallback)) return fallback;
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the root.
  return home && *home ? home : "/";
}

}  // namespace

bool IsExistingFolder(const std::string& path) {
  if (path.empty()) return false;
  if (path == "/") return true;
  std::error_code ec;
  // The error-code form reports any failure (for example a denied access) as "not a folder"
  // instead of throwing.
  return fs::is_directory(path, ec);
}

void LoadSettings(AppSettings& s, const std::string& programDir, const std::string& mainLibName) {
  const SettingsFile file(settingsPath(programDir));
  s.windowRect.left = file.number("WINDOW", "X1", "0");
  s.windowRect.top = file.number("WINDOW", "Y1", "0");
  s.windowRect.right = file.number("WINDOW", "X2", "0");
  s.windowRect.bottom = file.number("WINDOW", "Y2", "0");
  s.random = file.number("PLAYER", "PLAYRE_RANDOM", "0");
  s.repeat = file.number("PLAYER", "PLAYRE_REPEAT", "0");
  // A stored 250 becomes 100.
  s.volume = std::clamp(file.number("PLAYER", "PLAYRE_VOLUME", "50"), 0, 100);
  s.miniPlayerMode = file.number("PLAYER", "MINIPLAYE_MODE", "0");
  s.latestLibName = file.text("LIBRARY", "LATEST_LIBNAME", mainLibName);
  s.latestSongDate = file.text("LIBRARY", "LATESTSONG_DATETIME", "");
  s.latestSongCount = file.number("LIBRARY", "LATESTSONG_COUNT", "100");
  // A negative count becomes 100; 0 is kept here, but SaveSettings replaces it.
  if (s.latestSongCount < 0) s.latestSongCount = 100;
  s.latestSongModify = file.number("LIBRARY", "LATESTSONG_MODIFY", "0");
  s.addItemFolder = file.text("LIBRARY", "ADDITEM_FOLDER", "");
  // A folder that no longer exists is dropped, so the chooser doesn't start in it.
  if (!IsExistingFolder(s.addItemFolder)) s.addItemFolder.clear();
  s.searchTag = file.number("LIST", "SEARCH_TAG", "0");
  // Out-of-range tags fall back to 0, the file-name search.
  if (s.searchTag < 0 || s.searchTag > 5) s.searchTag = 0;
  const std::string defaultUpload = (fs::path(programDir) / "orinupload").string();
  // Even the default path goes through chooseUploadPath, so it is used only when it exists.
  s.uploadPath = chooseUploadPath(file.text("OPTION", "UPLOAD_PATH", defaultUpload), programDir);
}

void SaveSettings(AppSettings& s, const std::string& programDir) {
  // This changes the caller's settings too, not only the file.
  if (s.latestSongCount < 1) s.latestSongCount = 100;
  const SettingsFile file(settingsPath(programDir));
  file.write("WINDOW", "X1", s.windowRect.left);
  file.write("WINDOW", "Y1", s.windowRect.top);
  file.write("WINDOW", "X2", s.windowRect.right);
  file.write("WINDOW", "Y2", s.windowRect.bottom);
  file.write("PLAYER", "PLAYRE_RANDOM", s.random);
  file.write("PLAYER", "PLAYRE_REPEAT", s.repeat);
  file.write("PLAYER", "PLAYRE_VOLUME", s.volume);
  file.write("PLAYER", "MINIPLAYE_MODE", s.miniPlayerMode);
  file.write("LIBRARY", "LATEST_LIBNAME", s.latestLibName);
  file.write("LIBRARY", "LATESTSONG_DATETIME", s.latestSongDate);
  file.write("LIBRARY", "LATESTSONG_COUNT", s.latestSongCount);
  file.write("LIBRARY", "LATESTSONG_MODIFY", s.latestSongModify);
  file.write("LIBRARY", "ADDITEM_FOLDER", s.addItemFolder);
  file.write("LIST", "SEARCH_TAG", s.searchTag);
  file.write("OPTION", "UPLOAD_PATH", s.uploadPath);
}

namespace latest_songs {

QDate initialDate(const std::string& stored, const QDate& today) {
  // The stored form is yyyyMMdd; fewer than 8 characters means no stored date.
  if (stored.size() < 8) return today;
  const int year = std::atoi(stored.substr(0, 4).c_str());
  const int month = std::atoi(stored.substr(4, 2).c_str());
  const int day = std::atoi(stored.substr(6, 2).c_str());
  const QDate date(year, month, day);
  // Non-digits make atoi return 0, so such a year falls below 1000 and today is used.
  if (year < 1000 || !date.isValid()) return today;
  return date;
}

int32_t acceptedCount(int64_t typed) {
  // 45000 gives 30000 and 0 gives 100; negative counts pass through, held at INT32_MIN at most.
  if (typed > 30000) return 30000;
  if (typed == 0) return 100;
  return static_cast<int32_t>(std::max<int64_t>(typed, INT32_MIN));
}

void apply(AppSettings& s, const QDate& date, int64_t typedCount, const std::string& startDate,
           int32_t startCount) {
  s.latestSongCount = acceptedCount(typedCount);
  // Stored as yyyyMMdd, the form initialDate reads back.
  s.latestSongDate = date.toString("yyyyMMdd").toStdString();
  // The flag is only ever set to 1 here, never cleared, so an earlier change stays flagged.
  if (s.latestSongDate != startDate || s.latestSongCount != startCount) s.latestSongModify = 1;
}

}  // namespace latest_songs

}  // namespace orin::musicmgr
