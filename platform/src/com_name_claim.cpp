// COM-number claims: an flock per number marks its holder, SERIALCOMM
// records the name.
#include "orin/platform/com_name_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "safe_open.h"

namespace orin::platform {

namespace {

constexpr int kComNumbersTried = 256;

std::string lockFileContent(int fd) {
  std::string text(PATH_MAX, '\0');
  ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool setLockFileContent(int fd, const std::string& text) {
  return ftruncate(fd, 0) == 0 &&
         pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Device paths that SERIALCOMM maps to COM number n.
std::vector<std::string> devicesNamed(int n) {
  std::vector<std::string> devices;
  for (const RegValue& value : registry::values(Hive::LocalMachine, kSerialCommKey))
    if (value.type == ValueType::String && comNumber(value.text) == n) devices.push_back(value.name);
  return devices;
}

// Takes number n when its lock is free and SERIALCOMM either does not use it
// or uses it only for the device that the lock's last holder recorded (a
// holder that died without cleaning up). The lock descriptor, or -1.
int takeNumber(const std::filesystem::path& lockDir, int n) {
  auto lockPath = lockDir / ("COM" + std::to_string(n) + ".lock");
  int fd = detail::openOwnFile(lockPath, O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string previousHolder = lockFileContent(fd);
  std::vector<std::string> users = devicesNamed(n);
  bool foreign = std::any_of(users.begin(), users.end(), [&](const std::string& device) {
    return previousHolder.empty() || device != previousHolder;
  });
  if (foreign) {
    ::close(fd);
    return -1;
  }
  for (const std::string& stale : users) registry::deleteValue(Hive::LocalMachine, kSerialCommKey, stale);
  return fd;
}

}  // namespace

std::unique_ptr<ComNameClaim> ComNameClaim::claim(const std::string& devicePath, ErrorCode& error,
                                                  int first) {
  const auto runtime = privateRuntimeDir();
  if (!runtime) {
    error = kErrorAccessDenied;
    return nullptr;
  }
  const auto lockDir = *runtime / "serialcomm";
  std::error_code ignored;
  std::filesystem::create_directories(lockDir, ignored);
  for (int n = std::max(first, 1); n < first + kComNumbersTried; ++n) {
    int fd = takeNumber(lockDir, n);
    if (fd < 0) continue;
    std::string name = "COM" + std::to_string(n);
    error = setLockFileContent(fd, devicePath)
                ? registry::writeString(Hive::LocalMachine, kSerialCommKey, devicePath, name)
                : errorFromErrno(errno);
    if (error != kErrorSuccess) {
      setLockFileContent(fd, "");
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<ComNameClaim>(new ComNameClaim(fd, std::move(name), devicePath));
  }
  error = kErrorNoMoreItems;
  return nullptr;
}

ComNameClaim::~ComNameClaim() {
  if (registry::readString(Hive::LocalMachine, kSerialCommKey, path_) == name_)
    registry::deleteValue(Hive::LocalMachine, kSerialCommKey, path_);
  setLockFileContent(lockFd_, "");
  ::close(lockFd_);
}

}  // namespace orin::platform
