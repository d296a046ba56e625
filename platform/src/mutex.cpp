// Named mutexes as flock()ed lock files in runtimeDir()/mutex.
#include "orin/platform/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "orin/platform/paths.h"
#include "safe_open.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

// Mutex names may hold any character and compare with case. Letters,
// digits and "_-{}." stay; every other byte becomes %XX, so that different
// names never share a file.
std::string lockFileName(const std::string& name) {
  static const char* kHex = "0123456789ABCDEF";
  std::string file;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '{' || c == '}' || c == '.') {
      file += static_cast<char>(c);
    } else {
      file += '%';
      file += kHex[c >> 4];
      file += kHex[c & 15];
    }
  }
  if (file.size() > 200) {
    // Too long for a file name: keep a prefix and a hash of the whole name.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "#%016llx", static_cast<unsigned long long>(hash));
    file = file.substr(0, 180) + suffix;
  }
  return file + ".lock";
}

std::optional<fs::path> lockPath(const std::string& name) {
  auto runtime = privateRuntimeDir();
  if (!runtime) return std::nullopt;
  return *runtime / "mutex" / lockFileName(name);
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string& name, ErrorCode& lastError) {
  const auto path = lockPath(name);
  if (!path) {
    lastError = kErrorAccessDenied;
    return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
  }
  if (mkdir(path->parent_path().c_str(), 0700) != 0 && errno != EEXIST) {
    lastError = errorFromErrno(errno);
    return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
  }
  int fd = detail::openOwnFile(*path, O_RDWR | O_CREAT);
  if (fd < 0) {
    lastError = errorFromErrno(errno);
    return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    lastError = err == EWOULDBLOCK ? kErrorAlreadyExists : errorFromErrno(err);
    return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
  }
  lastError = kErrorSuccess;
  return std::unique_ptr<NamedMutex>(new NamedMutex(fd));
}

bool NamedMutex::exists(const std::string& name) {
  const auto path = lockPath(name);
  if (!path) return false;
  int fd = detail::openOwnFile(*path, O_RDONLY);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the lock if it was free and thus taken here
  return held;
}

NamedMutex::~NamedMutex() {
  // The file stays: removing it could let a second process lock a fresh
  // file while a third still holds the old one.
  if (fd_ >= 0) close(fd_);
}

}  // namespace orin::platform
