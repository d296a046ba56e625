#include "orin/platform/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orin::platform {

void OutputDebugString(std::string_view text) {
  const char* sink = getenv("ORIN_DEBUG_LOG");
  if (!sink || !*sink) return;
  int fd = open(sink, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write with O_APPEND keeps lines of concurrent writers whole.
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
  close(fd);
}

}  // namespace orin::platform
