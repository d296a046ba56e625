/*
 * Reads SyncResult.log through the profile-string call, one key at a time. The summary takes four
 * keys of [SYNCRESULT]. A data kind takes its section's application and direction, plus the
 * fourteen counter keys in table order.
 */
#include "sync_result.h"

#include "orin/platform/profile.h"

namespace orin::syncora {

namespace {

constexpr uint32_t kValueBufferSize = 1024;

constexpr const char* kSections[] = {"CONTACTS", "CALENDAR", "TODO", "MEMO"};

constexpr const char* kCounterKeys[] = {
    "ADD(TOPHONE)",         "ADD(TOPC)",         "CHANGE(TOPHONE)",      "CHANGE(TOPC)",
    "DELETE(TOPHONE)",      "DELETE(TOPC)",      "SKIP_READ(PHONE)",     "SKIP_READ(PC)",
    "SKIP_ADD(TOPHONE)",    "SKIP_ADD(TOPC)",    "SKIP_CHANGE(TOPHONE)", "SKIP_CHANGE(TOPC)",
    "SKIP_DELETE(TOPHONE)", "SKIP_DELETE(TOPC)",
};

}  // namespace

std::string SyncResultLog::read(const char* section, const char* key) const {
  // The buffer starts zeroed, so a missing key returns an empty string.
  char buffer[kValueBufferSize] = {};
  platform::GetPrivateProfileString(section, key, "", buffer, kValueBufferSize, path_.c_str());
  return buffer;
}

SyncSummary SyncResultLog::summary() const {
  return {read("SYNCRESULT", "MODEL"), read("SYNCRESULT", "PHONE"), read("SYNCRESULT", "TIME"),
          read("SYNCRESULT", "RESULT")};
}

KindResult SyncResultLog::kind(DataKind kind) const {
  // kind indexes kSections directly, so it must be 0 to 3 in DataKind order.
  const char* section = kSections[kind];
  KindResult result{read(section, "APPLICATION"), read(section, "DIRECTION"), {}};
  for (const char* key : kCounterKeys) {
    std::string value = read(section, key);
    // Empty counters are skipped. For example, ADD(TOPC)=3 and CHANGE(TOPC)=1 alone give
    // "3\r\n\r\n1\r\n\r\n".
    if (!value.empty()) result.counters += value + "\r\n\r\n";
  }
  return result;
}

}  // namespace orin::syncora
