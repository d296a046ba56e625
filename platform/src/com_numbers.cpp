/*
 * Chooses and marks COM numbers. comNumberCandidates orders the numbers a device should try, using
 * the per-identity numbers kept in the registry. lockComNumber marks a number as held, and the
 * lock file's content names the holding device. rememberComNumber records a device's first number
 * for good.
 */
#include "com_numbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <set>

#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "safe_open.h"

namespace orin::platform::detail {

namespace {

constexpr const char* kPortNumbersKey = "SOFTWARE\\Orin Platform\\Device Setup\\Port Numbers";

std::optional<int> rememberedNumber(const std::string& identity) {
  if (identity.empty()) return std::nullopt;
  auto name = registry::readString(Hive::LocalMachine, kPortNumbersKey, identity);
  // A stored text that comNumber cannot parse counts as no remembered number.
  return name ? comNumber(*name) : std::nullopt;
}

}  // namespace

std::vector<int> comNumberCandidates(const std::string& identity, int first) {
  std::vector<int> candidates;
  const auto own = rememberedNumber(identity);
  if (own) candidates.push_back(*own);
  std::set<int> others;
  for (const RegValue& value : registry::values(Hive::LocalMachine, kPortNumbersKey)) {
    auto number = comNumber(value.text);
    // Entries equal to the identity's own number are left out of others, even when another
    // identity has the same one.
    if (number && number != own) others.insert(*number);
  }
  first = std::max(first, 1);
  // Example: own COM5, others COM3 and COM4, first 3 gives 5, 6, 7, …, 258.
  for (int n = first; n < first + kComNumbersTried; ++n)
    if (n != own && !others.count(n)) candidates.push_back(n);
  return candidates;
}

void rememberComNumber(const std::string& identity, int number) {
  // A number already stored is never replaced, even when the device later ends up with another.
  if (identity.empty() || rememberedNumber(identity)) return;
  registry::writeString(Hive::LocalMachine, kPortNumbersKey, identity,
                        "COM" + std::to_string(number));
}

int lockComNumber(int number) {
  const auto runtime = privateRuntimeDir();
  if (!runtime) return -1;
  const auto lockDir = *runtime / "serialcomm";
  std::error_code ignored;
  std::filesystem::create_directories(lockDir, ignored);
  int fd = openOwnFile(lockDir / ("COM" + std::to_string(number) + ".lock"), O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  // The lock is tried without waiting, so a live holder makes this fail at once; the kernel drops
  // the lock when its holder dies.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string lockedDevice(int lockFd) {
  // A read error or an empty file gives an empty string.
  std::string text(PATH_MAX, '\0');
  ssize_t n = pread(lockFd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool setLockedDevice(int lockFd, const std::string& devicePath) {
  // Truncating first keeps a shorter path from leaving the tail of a longer one behind it.
  return ftruncate(lockFd, 0) == 0 && pwrite(lockFd, devicePath.data(), devicePath.size(), 0) ==
                                          static_cast<ssize_t>(devicePath.size());
}

}  // namespace orin::platform::detail
