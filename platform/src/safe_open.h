#pragma once
// Opening files that another local user might have planted or replaced: the
// state files of the runtime folder, the profile and hive files the user
// names, and the lock files beside them.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "orin/platform/errors.h"

namespace orin::platform::detail {

// Opens a state file of the runtime folder (a lock, a claim, a declaration)
// without following a link, creating it 0600 when flags hold O_CREAT. Only a
// regular file owned by this user is kept: -1 with errno set otherwise
// (ELOOP for a link, EACCES for someone else's file, EINVAL for a special
// file).
int openOwnFile(const std::filesystem::path& file, int flags);

// Opens a file the user named for reading without ever blocking (a FIFO
// planted in its place). A final symbolic link is followed only when the
// user owns it (EACCES otherwise). -1 with errno set on failure.
int openUserFile(const std::filesystem::path& file);

// kErrorAccessDenied when file is a symbolic link that the user does not
// own; kErrorSuccess for anything else (missing files included).
ErrorCode checkLinkOwner(const std::filesystem::path& file);

// Reads a whole regular file from fd, at most maxBytes (kErrorInvalidData
// for a larger one, kErrorAccessDenied for anything but a regular file).
ErrorCode readRegularFile(int fd, size_t maxBytes, std::string& out, struct stat* info = nullptr);

// Takes an exclusive flock, waiting at most timeout (kErrorTimeout when the
// holder keeps it longer).
ErrorCode lockExclusive(int fd, std::chrono::milliseconds timeout);

// Closes a descriptor on every path out of a scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace orin::platform::detail
