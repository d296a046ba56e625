/*
 * Opens and reads files only after checking them for links, special files and other owners, with
 * every open going through openRetrying so that a signal never fails it and no descriptor reaches
 * child processes. openOwnFile and openUserFile hand back a raw descriptor. readRegularFile checks
 * the type again through fstat on that same descriptor and caps the size while reading.
 * lockExclusive polls flock until a deadline, and UniqueFd closes the descriptor when its scope
 * ends or it is reassigned.
 */
#include "safe_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace fs = std::filesystem;

namespace orin::platform::detail {

namespace {

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int openOwnFile(const fs::path& file, int flags) {
  // O_NONBLOCK keeps the open from hanging on a FIFO planted at the path; it is cleared again once
  // the file is known to be regular and ours.
  int fd = openRetrying(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  int err = 0;
  if (fstat(fd, &info) != 0)
    err = errno;
  else if (!S_ISREG(info.st_mode))
    err = EINVAL;
  else if (info.st_uid != geteuid())
    err = EACCES;
  if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

ErrorCode checkLinkOwner(const fs::path& file) {
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid != geteuid())
    return kErrorAccessDenied;
  return kErrorSuccess;
}

int openUserFile(const fs::path& file) {
  const int flags = O_RDONLY | O_NONBLOCK;
  int fd = openRetrying(file.c_str(), flags | O_NOFOLLOW);
  // ELOOP under O_NOFOLLOW means the last component is a link; every other outcome, success or
  // failure, is returned unchanged.
  if (fd >= 0 || errno != ELOOP) return fd;
  // A link: the kernel follows it (with its own rules for links in shared
  // folders) once it is known to be the user's.
  if (checkLinkOwner(file) != kErrorSuccess) {
    errno = EACCES;
    return -1;
  }
  return openRetrying(file.c_str(), flags);
}

ErrorCode readRegularFile(int fd, size_t maxBytes, std::string& out, struct stat* info) {
  out.clear();
  struct stat st {};
  if (fstat(fd, &st) != 0) return errorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
  // With maxBytes 1000, a file of 1001 bytes fails here before any read.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return kErrorInvalidData;
  if (info) *info = st;
  out.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errorFromErrno(errno);
    }
    // The file may have grown since fstat.
    if (out.size() + static_cast<size_t>(n) > maxBytes) return kErrorInvalidData;
    out.append(chunk, static_cast<size_t>(n));
  }
  return kErrorSuccess;
}

ErrorCode lockExclusive(int fd, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kErrorSuccess;
    // An interrupted flock is retried like a held one.
    if (errno != EWOULDBLOCK && errno != EINTR) return errorFromErrno(errno);
    if (Clock::now() >= deadline) return kErrorTimeout;
    std::this_thread::sleep_for(pause);
    // Pauses run 1, 2, 4, 8, 16, 32 ms, then stay at 50 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // release leaves other at -1, so its destructor does not close the descriptor taken here.
    fd_ = other.release();
  }
  return *this;
}

}  // namespace orin::platform::detail
