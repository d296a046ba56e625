#include "atomic_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sendfile.h>
#include <unistd.h>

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
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool copyAll(int from, int to, off_t size) {
  off_t offset = 0;
  while (offset < size) {
    ssize_t sent = ::sendfile(to, from, &offset, static_cast<size_t>(size - offset));
    if (sent <= 0) return false;
  }
  return true;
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

int rewriteAtomically(const std::string& path, const std::function<int(const std::string&)>& change) {
  std::string target;
  if (!resolve(path, target)) return TAGSMITH_NOT_MP3;
  Fd source(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (source.get() < 0 || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return TAGSMITH_NOT_MP3;
  // A read-only song stays read-only, also for a user whom the system would let write it.
  if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return TAGSMITH_WRITE_FAILED;

  std::string folder = target.substr(0, target.rfind('/') + 1);
  std::string name = target.substr(target.rfind('/') + 1);
  std::string copy = folder + "." + name + ".tagsmith-XXXXXX";
  Fd out(::mkostemp(copy.data(), O_CLOEXEC));
  if (out.get() < 0) return TAGSMITH_WRITE_FAILED;
  bool made = copyAll(source.get(), out.get(), status.st_size) &&
              ::fchmod(out.get(), status.st_mode & 07777) == 0;
  if (made && ::fchown(out.get(), status.st_uid, status.st_gid) != 0) {
    // Not permitted for another owner: the copy stays ours, as any rewrite by this user would.
  }
  made = made && out.close();
  int result = made ? change(copy) : TAGSMITH_WRITE_FAILED;
  if (result == TAGSMITH_OK) {
    Fd synced(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    if (synced.get() < 0 || ::fsync(synced.get()) != 0 ||
        ::rename(copy.c_str(), target.c_str()) != 0)
      result = TAGSMITH_WRITE_FAILED;
    else
      platform::syncFolder(folder.empty() ? "." : folder);  // the rename survives a power cut
  }
  if (result != TAGSMITH_OK) ::unlink(copy.c_str());
  return result;
}

}  // namespace orin::tagsmith
