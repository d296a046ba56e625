/*
 * Keeps the scan log. reset empties the file, and append reopens it in append mode for each entry,
 * writing a local-time stamp line and then the message line, each ended with CRLF.
 */
#include "scan_log.h"

#include <cstdio>
#include <fstream>

#include "orin/platform/paths.h"

namespace orin::wizard {

std::string ScanLog::path() { return (platform::logDir() / "Zeta_Vista.log").string(); }

void ScanLog::reset() { std::ofstream(path(), std::ios::binary | std::ios::trunc); }

void ScanLog::append(const std::string& message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ofstream(path(), std::ios::binary | std::ios::app) << entry(message, local);
}

std::string ScanLog::entry(const std::string& message, const std::tm& t) {
  char stamp[64];
  // std::tm counts months from zero and years from 1900, hence the +1 and +1900.
  std::snprintf(stamp, sizeof stamp, "Time: %04d/%02d/%02d %02d:%02d:%02d\r\n", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(stamp) + "Search BT Device:" + message + "\r\n";
}

}  // namespace orin::wizard
