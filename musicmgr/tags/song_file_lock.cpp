/*
 * SongFileLock keeps a shared flock for its lifetime, released when its descriptor closes;
 * canOpenExclusively only tests, without waiting, whether an exclusive one is free.
 */
#include "song_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orin::musicmgr {

SongFileLock::SongFileLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  // Without LOCK_NB this waits out any exclusive holder.
  if (fd_ >= 0 && ::flock(fd_, LOCK_SH) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SongFileLock::~SongFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool canOpenExclusively(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace orin::musicmgr
