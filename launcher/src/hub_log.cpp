/*
 * Formats a printf-style message and always writes it to the debug output. Only while the log
 * viewer window exists, it packs the message with level, location and function into a fixed record
 * sent by copy data with a one-second timeout.
 */
#include "hub_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "orin/platform/debug.h"
#include "orin/platform/log_record.h"
#include "orin/platform/window.h"

namespace orin::launcher {

namespace {

constexpr const char* kApplication = "Hubmate";

std::string formatText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A first pass with a null buffer measures the text; the copy is needed because that pass
  // consumes the argument list.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  // One extra byte for the terminator vsnprintf writes, removed afterwards.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

}  // namespace

void HubLog(const LogLocation& location, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatText(format, args);
  va_end(args);
  platform::OutputDebugString("[HUBMATE] " + message);

  if (!platform::findWindow(platform::kLogViewerClass, platform::kLogViewerTitle)) return;
  platform::LogRecord record;
  record.level = location.level;
  char where[1024];
  // E.g. "42 line in launcher/src/hub_dialogs.cpp"; longer text is cut at 1023 characters.
  std::snprintf(where, sizeof where, "%d line in %s", location.line, location.file);
  platform::setLogField(record.application, kApplication);
  platform::setLogField(record.location, where);
  platform::setLogField(record.message, message);
  platform::setLogField(record.function, location.function);
  platform::sendCopyData(platform::kLogViewerClass, platform::kLogViewerTitle, 0, &record,
                         sizeof record, nullptr, std::chrono::seconds(1));
}

}  // namespace orin::launcher
