#pragma once
// The per-phone sync settings: where they live, the two digit strings of
// SyncConfig.ini ([CONFIG] CHECK and DATA) with their defaults, and what
// each digit means.
#include <array>
#include <filesystem>
#include <string>

namespace orin::syncora {

// The settings folder of a phone (profile key = its IMEI; empty: no phone):
// the user's application-data folder, then "Orin Electronics/UMTS/Orin PC
// Suite 2/Orin Mirrorsync/<key>", every level created when missing. The
// application-data folder is HKCU "...\Explorer\Shell Folders" AppData, or
// the XDG data folder where that value is missing. A key that is not a plain
// folder name (a '/', "." or "..") is made one, so it never leads outside.
std::filesystem::path settingsFolder(const std::string& profileKey);
std::string syncConfigPath(const std::string& profileKey);  // SyncConfig.ini
std::string syncResultPath(const std::string& profileKey);  // SyncResult.log

inline constexpr const char* kDefaultCheck = "1111";
inline constexpr const char* kDefaultData = "00000000000000";

// CHECK and DATA of SyncConfig.ini, read as stored ("" when missing) and
// written unchanged. Both rebuild the settings folder.
std::string readCheck(const std::string& profileKey);
std::string readData(const std::string& profileKey);
void writeCheck(const std::string& profileKey, const std::string& value);
void writeData(const std::string& profileKey, const std::string& value);
// Writes the default of each value that is empty or missing.
void writeDefaults(const std::string& profileKey);

// A digit as stored: its character code minus that of '0'. A position past
// the end of a short value reads as kNoDigit.
inline constexpr int kNoDigit = -1;
int digitAt(const std::string& value, size_t index);

// The four kinds of data, in the order of CHECK's digits and of the
// connector's data-kind argument.
enum DataKind { Contacts = 0, Calendar = 1, Todo = 2, Memo = 3 };

// The fourteen options of DATA, in digit order.
enum Option {
  ContactApplication,
  ContactDirection,
  ContactNameOrder,
  CalendarApplication,
  CalendarDirection,
  CalendarEntries,
  CalendarFuture,
  CalendarPast,
  TodoApplication,
  TodoDirection,
  TodoEntries,
  MemoApplication,
  MemoDirection,
  ConflictResolution,
  kOptionCount
};

// Values of the options.
inline constexpr int kOutlook = 0;
inline constexpr int kOutlookExpress = 1;
inline constexpr int kBothWays = 0;
inline constexpr int kPcToPhone = 1;
inline constexpr int kPhoneToPc = 2;
inline constexpr int kAllEntries = 0;
inline constexpr int kFromToday = 5;        // calendar: entries from today on
inline constexpr int kNotFinishedOnly = 5;  // to-do: only the tasks not finished

struct SyncOptions {
  std::array<int, kOptionCount> value{};

  // Each digit of a DATA value; short values leave kNoDigit.
  static SyncOptions fromData(const std::string& data);
  // The DATA value: one digit per option. An option that holds no digit
  // (read from a short value or from a character that is no digit) is
  // written as its default, 0, so the value stays fourteen digits long.
  std::string toData() const;

  int& operator[](Option option) { return value[option]; }
  int operator[](Option option) const { return value[option]; }
};

// The four check boxes from a CHECK value (digit 1 = synchronise), and back.
std::array<bool, 4> checksFromValue(const std::string& check);
std::string checkValue(const std::array<bool, 4>& checks);

// Options of each kind shown in the main window's summary lines.
Option applicationOption(DataKind kind);
Option directionOption(DataKind kind);

// The rules that enable or show the Advanced pages' controls.
bool propertiesAvailable(int application);  // only for the first application
bool entriesChoiceEnabled(int direction);   // only from the PC to the phone

}  // namespace orin::syncora
