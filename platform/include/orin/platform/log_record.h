#pragma once
// The diagnostic log record that a program sends by copy data to an open
// log-viewer window: a fixed block of 6148 bytes, texts zero-terminated and
// cut to their field.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orin::platform {

// The log viewer's window: found by class and title. The title is the
// Korean word for "log" (UTF-8 of code page 949 bytes B7 CE B1 D7) and " 2.0".
inline constexpr const char* kLogViewerClass = "Kestra Frameworks LogWnd2";
inline constexpr const char* kLogViewerTitle = "\xEB\xA1\x9C\xEA\xB7\xB8 2.0";

struct LogRecord {
  int32_t level = 0;
  char application[1024] = {};
  char location[1024] = {};
  char message[2048] = {};
  char function[2048] = {};
};
static_assert(sizeof(LogRecord) == 6148, "the log record is 6148 bytes");

// Copies text into a field, cut so that the terminator fits.
template <size_t N>
void setLogField(char (&field)[N], std::string_view text) {
  const size_t length = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// The text of a field up to its terminator (or its end).
template <size_t N>
std::string logField(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The record in a received block; nullopt when the block has another size.
inline std::optional<LogRecord> decodeLogRecord(const std::vector<unsigned char>& block) {
  if (block.size() != sizeof(LogRecord)) return std::nullopt;
  LogRecord record;
  std::memcpy(&record, block.data(), sizeof record);
  return record;
}

}  // namespace orin::platform
