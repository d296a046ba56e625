#pragma once
// The launcher's diagnostic log: each record goes, by copy data, to the log
// viewer's window when one is open (nothing happens otherwise), and as a
// "[HUBMATE] ..." line to the debug output.
#include <cstdint>

namespace orin::launcher {

struct LogLocation {
  int32_t level;
  int line;
  const char* file;
  const char* function;
};

void HubLog(const LogLocation& location, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace orin::launcher

#define HUB_LOG(...) ::orin::launcher::HubLog({0, __LINE__, __FILE__, __func__}, __VA_ARGS__)
