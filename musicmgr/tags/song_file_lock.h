#pragma once
// Who is using a song file. The player holds a SongFileLock (a shared flock)
// on the file it plays; the tag editor writes a song only when it can take
// the lock exclusively, as the file was opened "with exclusive sharing".
#include <string>

namespace orin::musicmgr {

class SongFileLock {
 public:
  // Takes a shared lock on the file; held() is false when it cannot be opened.
  explicit SongFileLock(const std::string& path);
  ~SongFileLock();
  SongFileLock(const SongFileLock&) = delete;
  SongFileLock& operator=(const SongFileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether the file opens for reading and nobody else holds a lock on it.
bool canOpenExclusively(const std::string& path);

}  // namespace orin::musicmgr
