#pragma once
// The folder of window sockets: runtimeDir()/windows (0700).
//
// A window is one entry name "PID.START.SEQ" (START: the process start time
// in clock ticks, SEQ: a counter of the process) with two files:
//   NAME.sock   the listening Unix-domain socket (0600)
//   NAME.class  the window's class name, when it has one
//   NAME.title  the window title, published after the socket listens
// The name alone tells whether the owner still lives, so windows are found
// and listed without connecting to each; files of dead owners are removed
// whenever the folder is read.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orin::platform::detail {

struct WindowEntry {
  std::string name;
  std::string title;
  pid_t pid = 0;
  std::string className;
};

// The folder, created on demand and checked to be a private folder of this
// user; nullopt (last error set) when it cannot be had.
std::optional<std::filesystem::path> windowsDir();

// A new entry name for a window of this process.
std::string newWindowName();

std::filesystem::path socketPath(const std::filesystem::path& dir, const std::string& name);

// Writes NAME.class (when className is not empty), then NAME.title, each
// atomically; false (last error set) on failure.
bool publishTitle(const std::filesystem::path& dir, const std::string& name,
                  const std::string& title, const std::string& className = {});
// Removes both files of the entry.
void removeWindowFiles(const std::filesystem::path& dir, const std::string& name);

// The windows whose owners live, newest first.
std::vector<WindowEntry> liveWindows(const std::filesystem::path& dir);

// Titles and class names compare without regard to (ASCII) case, as FindWindow does.
bool sameTitle(const std::string& a, const std::string& b);

}  // namespace orin::platform::detail
