#include "locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "orin/platform/atomic_file.h"

namespace fs = std::filesystem;

namespace orin::platform::detail {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The lock file sits beside the shared file and is never replaced, so every
// process locks the same inode while the shared file itself is renamed over.
fs::path lockPathFor(const fs::path& file) {
  return file.parent_path() / ("." + file.filename().string() + ".lock");
}

// A file name with a folder part keeps its folder; a bare name means the
// current folder.
fs::path withFolder(const fs::path& file) {
  return file.has_parent_path() ? file : fs::path(".") / file;
}

// When the shared file is a symbolic link, the link's target is replaced,
// not the link.
fs::path resolveLink(const fs::path& file) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    auto target = fs::canonical(file, ec);
    if (!ec) return target;
  }
  return file;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

ErrorCode readSnapshot(const fs::path& file, FileSnapshot& out) {
  out = FileSnapshot{};
  Fd in(openRetrying(file.c_str(), O_RDONLY));
  if (!in.valid()) return errno == ENOENT ? kErrorSuccess : errorFromErrno(errno);
  struct stat st;
  if (fstat(in.get(), &st) != 0) return errorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
  out.exists = true;
  out.identity = identityOf(st);
  out.content.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = read(in.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errorFromErrno(errno);
    }
    out.content.append(chunk, static_cast<size_t>(n));
  }
  return kErrorSuccess;
}

std::optional<FileIdentity> currentIdentity(const fs::path& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

ErrorCode updateLocked(const fs::path& path,
                       const std::function<ErrorCode(const FileSnapshot&, Replacement&)>& change) {
  const fs::path file = resolveLink(withFolder(path));
  const fs::path lockPath = lockPathFor(file);
  Fd lock(openRetrying(lockPath.c_str(), O_RDWR | O_CREAT, 0666));
  if (!lock.valid()) return errno == ENOENT ? kErrorPathNotFound : errorFromErrno(errno);
  int rc;
  do {
    rc = flock(lock.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return errorFromErrno(errno);

  // The kernel drops the lock when the descriptor closes, on every path.
  FileSnapshot snapshot;
  if (ErrorCode err = readSnapshot(file, snapshot); err != kErrorSuccess) return err;
  mode_t oldMode = 0;
  if (snapshot.exists) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0) oldMode = st.st_mode;
  }
  // A read-only file stays as it is, as Windows honours the read-only
  // attribute; renaming over it would bypass its mode.
  const bool readOnly =
      snapshot.exists && ((oldMode & 0222) == 0 || access(file.c_str(), W_OK) != 0);
  Replacement replacement;
  if (ErrorCode err = change(snapshot, replacement); err != kErrorSuccess) return err;
  if (!replacement.content) return kErrorSuccess;
  if (readOnly) return kErrorAccessDenied;
  // The replacement keeps the mode of the file it replaces (a file that
  // change() moved aside is no longer there: a new file gets the default).
  return writeFileAtomically(file, *replacement.content);
}

ErrorCode moveAside(const fs::path& file, fs::path* movedTo) {
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  fs::path target = file.string() + ".damaged-" + stamp;
  for (int n = 2; fs::exists(target); ++n)
    target = file.string() + ".damaged-" + stamp + "-" + std::to_string(n);
  if (rename(file.c_str(), target.c_str()) != 0) return errorFromErrno(errno);
  if (movedTo) *movedTo = target;
  return kErrorSuccess;
}

}  // namespace orin::platform::detail
