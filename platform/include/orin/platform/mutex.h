#pragma once
// Named mutex for single-instance programs: an flock on a lock file named
// after the mutex in runtimeDir(). The kernel drops the lock when its holder
// dies, so a crashed instance never blocks the next start.
#include <memory>
#include <string>

#include "orin/platform/errors.h"

namespace orin::platform {

class NamedMutex {
 public:
  // Always returns a mutex object (as CreateMutex does); lastError is
  // kErrorAlreadyExists when another live process holds the name, the
  // reason when the lock file could not be made, else kErrorSuccess. The
  // object holds the name only when it was first.
  static std::unique_ptr<NamedMutex> create(const std::string& name, ErrorCode& lastError);
  // OpenMutex: true when a live process holds the name.
  static bool exists(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool owned() const { return fd_ >= 0; }

 private:
  explicit NamedMutex(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orin::platform
