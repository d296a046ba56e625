#pragma once
// The program's language texts: its string numbers, the names they stand
// for, and the lookup in "Sync_lang.opt", section [STRING].
#include <QString>
#include <string>

#include "orin/common/lang_text.h"

namespace orin::syncora {

inline constexpr const char* kLanguageFile = "Sync_lang.opt";
inline constexpr const char* kLanguageSection = "STRING";

// The string table: each number names one text of the language file.
enum StringId : int {
  IDS_CONTACTS = 129,
  IDS_CALENDAR,
  IDS_TODO,
  IDS_MEMO,
  IDS_CONFLICT_RESOLUTION,
  IDS_PIM,
  IDS_DIRECTION,
  IDS_OUTLOOK,
  IDS_OUTLOOK_EXPRESS,
  IDS_SYNCHRONIZE,
  IDS_PC2PH,
  IDS_PH2PC,
  IDS_FIRST_SPACE_LAST_NAME,
  IDS_FIRSTLAST_NAME,
  IDS_LAST_SPACE_FIRST_NAME,
  IDS_LASTFIRST_NAME,
  IDS_1_WEEK,
  IDS_2_WEEKS,
  IDS_1_MONTH,
  IDS_2_MONTHS,
  IDS_3_MONTHS,
  IDS_6_MONTHS,
  IDS_1_YEAR,
  IDS_ERROR_LOAD_FILE = 152,
  IDS_RADIO_PIM_PRIORITY,
  IDS_RADIO_PHONE_PRIORITY,
  IDS_DO_NOTHING,
  IDS_CONFLICT_RESOLUTION_INFORMATION,
  IDS_SYNC_PROPERTIES,
  IDS_MODEL,
  IDS_PHONE,
  IDS_LAST_SYNC_TIME,
  IDS_RESULT,
  IDS_ADVANCED_SETTING,
  IDS_APP_SYNCORA = 163,
  IDS_LOG_VIEW,
  IDS_SUMMARY,
  IDS_OK,
  IDS_CANCEL,
  IDS_HELP,
  IDS_ALL_ENTRIES,
  IDS_FROM_TODAY,
  IDS_NOT_FINISHED_TASKS,
  IDS_PERIOD_FUTURE,
  IDS_PERIOD_PAST,
  IDS_PERIOD_NOTE,
  IDS_NAME_ORDER,
  IDS_SYNC_ITEMS,
  IDS_PIM_APPLICATION,
  IDS_SYNC_RESULT,
  IDS_OUTLOOK_EXPRESS_VISTA = 218,
};

// The name a string number stands for; "" for a number the table lacks.
const char* stringName(int number);

class SyncLang {
 public:
  explicit SyncLang(std::string filePath) : file_(std::move(filePath), kLanguageSection) {}
  bool fileExists() const { return file_.fileExists(); }
  // GetLangText: the text of the number's name; empty when missing.
  QString GetLangText(int number) const { return file_.text(stringName(number)); }

 private:
  common::LangText file_;
};

}  // namespace orin::syncora
