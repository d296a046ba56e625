#include "atomic_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "orin/platform/atomic_file.h"
#include "orin/tagsmith/tagsmith.h"

namespace orin::tagsmith {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool copyAll(int from, platform::AtomicFile& to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!to.write(buffer, static_cast<size_t>(got))) return false;
  }
}

// The file the path names, with symbolic links resolved, so that a link to a
// song keeps pointing at the rewritten song.
bool resolve(const std::string& path, std::string& target) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return false;
  target = buffer;
  return true;
}

}  // namespace

int rewriteAtomically(const std::string& path,
                      const std::function<int(const std::string&)>& change) {
  std::string target;
  if (!resolve(path, target)) return TAGSMITH_NOT_MP3;
  Fd source(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (source.get() < 0 || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return TAGSMITH_NOT_MP3;
  // A read-only song stays read-only, also for a user whom the system would let write it.
  if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
    return TAGSMITH_WRITE_FAILED;

  // The copy takes the song's permission bits when it is put in place; a
  // copy that a killed writer left is removed by a later rewrite.
  platform::ErrorCode error = platform::kErrorSuccess;
  auto copy = platform::AtomicFile::begin(target, std::nullopt, error);
  if (!copy || !copyAll(source.get(), *copy)) return TAGSMITH_WRITE_FAILED;
  if (::lchown(copy->temporaryPath().c_str(), status.st_uid, status.st_gid) != 0) {
    // Not permitted for another owner: the copy stays ours, as any rewrite by this user would.
  }
  int result = change(copy->temporaryPath().string());
  if (result == TAGSMITH_OK && copy->commit() != platform::kErrorSuccess)
    result = TAGSMITH_WRITE_FAILED;
  return result;  // a copy not put in place is removed with `copy`
}

}  // namespace orin::tagsmith
