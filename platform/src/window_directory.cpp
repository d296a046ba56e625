#include "window_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "orin/platform/ascii_case.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/errors.h"
#include "orin/platform/paths.h"
#include "process_info.h"
#include "safe_open.h"

namespace fs = std::filesystem;

namespace orin::platform::detail {

namespace {

constexpr const char* kSocketSuffix = ".sock";
constexpr const char* kTitleSuffix = ".title";
constexpr const char* kClassSuffix = ".class";

struct EntryOwner {
  pid_t pid = 0;
  uint64_t start = 0;
  uint64_t sequence = 0;
};

std::optional<uint64_t> parseNumber(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "PID.START.SEQ" → owner; nullopt for names that are not ours.
std::optional<EntryOwner> parseName(const std::string& name) {
  const auto first = name.find('.');
  const auto second = name.find('.', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return std::nullopt;
  auto pid = parseNumber(std::string_view(name).substr(0, first));
  auto start = parseNumber(std::string_view(name).substr(first + 1, second - first - 1));
  auto seq = parseNumber(std::string_view(name).substr(second + 1));
  if (!pid || !start || !seq || *pid == 0 || *pid > INT32_MAX) return std::nullopt;
  return EntryOwner{static_cast<pid_t>(*pid), *start, *seq};
}

bool ownerLives(const EntryOwner& owner) {
  auto start = processStartTicks(owner.pid);
  return start && *start == owner.start;
}

uint64_t ownStartTicks() {
  static const uint64_t ticks = processStartTicks(getpid()).value_or(0);
  return ticks;
}

// Titles and class names are short; a larger file, a FIFO or a link planted
// in the folder reads as empty.
constexpr size_t kMaxTextBytes = 64 * 1024;

std::string readText(const fs::path& file) {
  std::string text;
  UniqueFd fd(openOwnFile(file, O_RDONLY));
  if (!fd.valid() || readRegularFile(fd.get(), kMaxTextBytes, text) != kErrorSuccess) return {};
  return text;
}

}  // namespace

std::optional<fs::path> windowsDir() {
  const auto runtime = privateRuntimeDir();
  if (!runtime) return std::nullopt;
  const fs::path dir = *runtime / "windows";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    setLastError(errorFromErrno(errno));
    return std::nullopt;
  }
  // The sockets must only be reachable by this user: refuse a folder that
  // someone else owns or that is a link to elsewhere.
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    setLastError(kErrorAccessDenied);
    return std::nullopt;
  }
  if ((info.st_mode & 0777) != 0700) chmod(dir.c_str(), 0700);
  return dir;
}

std::string newWindowName() {
  static std::atomic<uint64_t> sequence{0};
  return std::to_string(getpid()) + "." + std::to_string(ownStartTicks()) + "." +
         std::to_string(++sequence);
}

fs::path socketPath(const fs::path& dir, const std::string& name) {
  return dir / (name + kSocketSuffix);
}

bool publishTitle(const fs::path& dir, const std::string& name, const std::string& title,
                  const std::string& className) {
  // The class first: a window found by its title already has its class.
  ErrorCode error = kErrorSuccess;
  if (!className.empty()) error = writeFileAtomically(dir / (name + kClassSuffix), className, 0600);
  if (error == kErrorSuccess) error = writeFileAtomically(dir / (name + kTitleSuffix), title, 0600);
  if (error != kErrorSuccess) {
    setLastError(error);
    return false;
  }
  return true;
}

void removeWindowFiles(const fs::path& dir, const std::string& name) {
  // The title first: from then on nobody looks for the socket.
  unlink((dir / (name + kTitleSuffix)).c_str());
  unlink((dir / (name + kClassSuffix)).c_str());
  unlink(socketPath(dir, name).c_str());
}

std::vector<WindowEntry> liveWindows(const fs::path& dir) {
  struct Found {
    WindowEntry entry;
    timespec published{};
    uint64_t sequence = 0;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(dir, ec)) {
    const fs::path& path = file.path();
    const std::string name = path.stem().string();
    auto owner = parseName(name);
    if (!owner) continue;
    if (!ownerLives(*owner)) {
      removeWindowFiles(dir, name);
      continue;
    }
    if (path.extension() != kTitleSuffix) continue;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) continue;  // closed meanwhile
    found.push_back(
        {WindowEntry{name, readText(path), owner->pid, readText(dir / (name + kClassSuffix))},
         info.st_mtim, owner->sequence});
  }
  // File times are coarse (a clock tick): windows of one process published
  // within one tick are ordered by their sequence number, and the order stays
  // total across processes.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.published.tv_sec != b.published.tv_sec) return a.published.tv_sec > b.published.tv_sec;
    if (a.published.tv_nsec != b.published.tv_nsec)
      return a.published.tv_nsec > b.published.tv_nsec;
    if (a.entry.pid != b.entry.pid) return a.entry.pid < b.entry.pid;
    return a.sequence > b.sequence;
  });
  std::vector<WindowEntry> windows;
  for (auto& f : found) windows.push_back(std::move(f.entry));
  return windows;
}

bool sameTitle(const std::string& a, const std::string& b) { return equalsIgnoringAsciiCase(a, b); }

}  // namespace orin::platform::detail
