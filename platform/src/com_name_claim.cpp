// COM-number claims: a held lock marks the number, SERIALCOMM records the
// name, the number database remembers it for the device.
#include "orin/platform/com_name_claim.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "com_numbers.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"

namespace orin::platform {

namespace {

// Device paths that SERIALCOMM maps to COM number n.
std::vector<std::string> devicesNamed(int n) {
  std::vector<std::string> devices;
  for (const RegValue& value : registry::values(Hive::LocalMachine, kSerialCommKey))
    if (value.type == ValueType::String && comNumber(value.text) == n)
      devices.push_back(value.name);
  return devices;
}

// Takes number n when its lock is free and SERIALCOMM either does not use it
// or uses it only for the device that the lock's last holder recorded (a
// holder that died without cleaning up). The lock descriptor, or -1.
int takeNumber(int n) {
  int fd = detail::lockComNumber(n);
  if (fd < 0) return -1;
  const std::string previousHolder = detail::lockedDevice(fd);
  std::vector<std::string> users = devicesNamed(n);
  bool foreign = std::any_of(users.begin(), users.end(), [&](const std::string& device) {
    return previousHolder.empty() || device != previousHolder;
  });
  if (foreign) {
    ::close(fd);
    return -1;
  }
  for (const std::string& stale : users)
    registry::deleteValue(Hive::LocalMachine, kSerialCommKey, stale);
  return fd;
}

}  // namespace

std::unique_ptr<ComNameClaim> ComNameClaim::claim(const std::string& devicePath, ErrorCode& error,
                                                  int first, const std::string& identity) {
  if (!privateRuntimeDir()) {
    error = kErrorAccessDenied;
    return nullptr;
  }
  for (int n : detail::comNumberCandidates(identity, first)) {
    int fd = takeNumber(n);
    if (fd < 0) continue;
    std::string name = "COM" + std::to_string(n);
    error = detail::setLockedDevice(fd, devicePath)
                ? registry::writeString(Hive::LocalMachine, kSerialCommKey, devicePath, name)
                : errorFromErrno(errno);
    if (error != kErrorSuccess) {
      detail::setLockedDevice(fd, "");
      ::close(fd);
      return nullptr;
    }
    detail::rememberComNumber(identity, n);
    return std::unique_ptr<ComNameClaim>(new ComNameClaim(fd, std::move(name), devicePath));
  }
  error = kErrorNoMoreItems;
  return nullptr;
}

ComNameClaim::~ComNameClaim() {
  if (registry::readString(Hive::LocalMachine, kSerialCommKey, path_) == name_)
    registry::deleteValue(Hive::LocalMachine, kSerialCommKey, path_);
  detail::setLockedDevice(lockFd_, "");
  ::close(lockFd_);
}

}  // namespace orin::platform
