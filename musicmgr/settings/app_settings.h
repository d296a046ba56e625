#pragma once
// The music manager's settings record and its file "vibo.cfg" in the
// program folder: read once at start, written once at the end.
#include <QDate>
#include <QString>
#include <cstdint>
#include <string>

namespace orin::musicmgr {

struct WindowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 830;
  int32_t bottom = 600;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const WindowRect&) const = default;
};

struct AppSettings {
  WindowRect windowRect;
  int32_t random = 0;
  int32_t repeat = 0;  // 0 none, 1 the current song, 2 all
  int32_t volume = 50;
  int32_t miniPlayerMode = 0;
  std::string latestLibName;
  std::string latestSongDate;  // "%04d%02d%02d"
  int32_t latestSongCount = 100;
  int32_t latestSongModify = 0;
  int32_t searchTag = 0;  // 0..5
  std::string uploadPath;
  // Not stored: the connected phone's state.
  std::string memoryRoot;
  int32_t externalMemoryPresent = 0;
  int32_t memoryChoice = 0;  // 0 phone memory, 1 external memory
  std::string addItemFolder;
};

// Reads programDir/vibo.cfg into settings with every reading rule;
// mainLibName is the default of the last library shown. Creates the default
// upload folder (programDir/orinupload) when it is missing.
void LoadSettings(AppSettings& settings, const std::string& programDir,
                  const std::string& mainLibName);
// Writes every key (a count below 1 is stored as 100); failures are ignored.
void SaveSettings(AppSettings& settings, const std::string& programDir);

// A folder that exists; the root "/" counts without asking the disk.
bool IsExistingFolder(const std::string& path);

// The latest-songs option dialog's rules.
namespace latest_songs {
// The date the dialog starts with: the stored 8-digit date, or today's when
// it is shorter or names no real year (below 1000), month or day.
QDate initialDate(const std::string& storedDate, const QDate& today);
// The count typed: above 30000 it is 30000, 0 becomes 100.
int32_t acceptedCount(int64_t typed);
// Stores date and count; latestSongModify becomes 1 when either differs
// from what the dialog started with.
void apply(AppSettings& settings, const QDate& date, int64_t typedCount,
           const std::string& startDate, int32_t startCount);
}  // namespace latest_songs

}  // namespace orin::musicmgr
