#pragma once
// SyncResult.log as the result viewer reads it: the run's summary and, per
// data kind, the application, the direction and the counter text. Values
// are shown exactly as stored; a missing file, section or key reads empty.
#include <string>

#include "sync_settings.h"

namespace orin::syncora {

struct SyncSummary {
  std::string model;
  std::string phone;
  std::string time;
  std::string result;
};

struct KindResult {
  std::string application;
  std::string direction;
  // Each non-empty counter value in the file's key order, each followed by
  // "\r\n\r\n".
  std::string counters;
};

class SyncResultLog {
 public:
  explicit SyncResultLog(std::string path) : path_(std::move(path)) {}

  SyncSummary summary() const;
  KindResult kind(DataKind kind) const;

 private:
  std::string read(const char* section, const char* key) const;
  std::string path_;
};

}  // namespace orin::syncora
