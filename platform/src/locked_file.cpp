#include "locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "orin/platform/atomic_file.h"
#include "orin/platform/debug.h"
#include "safe_open.h"

namespace fs = std::filesystem;

namespace orin::platform::detail {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// Profiles and hives are small text files; a larger file is not one.
constexpr size_t kMaxSharedFileBytes = 32 * 1024 * 1024;
// How long a writer waits for another writer's lock before it gives up.
constexpr auto kLockWait = std::chrono::seconds(10);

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

// When the shared file is a symbolic link of the user's, the link's target
// is replaced, not the link. The kernel follows the link (with its rules for
// links in shared folders) and names the file it reached; a link that
// someone else owns is refused.
ErrorCode resolveOwnLink(const fs::path& file, fs::path& target) {
  target = file;
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return kErrorSuccess;
  if (checkLinkOwner(file) != kErrorSuccess) return kErrorAccessDenied;
  UniqueFd reached(open(file.c_str(), O_PATH | O_CLOEXEC));
  if (!reached.valid()) return errno == ENOENT ? kErrorSuccess : errorFromErrno(errno);
  const std::string self = "/proc/self/fd/" + std::to_string(reached.get());
  std::error_code ec;
  fs::path real = fs::read_symlink(self, ec);
  if (ec) return errorFromErrno(ec.value());
  target = real;
  return kErrorSuccess;
}

// Opens (creating 0600) and takes the lock file. A lock file that is a link
// or someone else's is refused; one left readable by others by an earlier
// version is closed to them, since any reader could hold the lock.
ErrorCode takeLock(const fs::path& lockPath, UniqueFd& lock) {
  lock = UniqueFd(openOwnFile(lockPath, O_RDWR | O_CREAT));
  if (!lock.valid()) return errno == ENOENT ? kErrorPathNotFound : errorFromErrno(errno);
  struct stat info {};
  if (fstat(lock.get(), &info) == 0 && (info.st_mode & 077) != 0) fchmod(lock.get(), 0600);
  ErrorCode err = lockExclusive(lock.get(), kLockWait);
  if (err == kErrorTimeout)
    OutputDebugString("lock " + lockPath.string() + " held by another writer for over " +
                      std::to_string(kLockWait.count()) + " s; the change was not written");
  return err;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

ErrorCode readSnapshot(const fs::path& file, FileSnapshot& out) {
  out = FileSnapshot{};
  UniqueFd in(openUserFile(file));
  if (!in.valid()) return errno == ENOENT ? kErrorSuccess : errorFromErrno(errno);
  struct stat st {};
  if (ErrorCode err = readRegularFile(in.get(), kMaxSharedFileBytes, out.content, &st);
      err != kErrorSuccess) {
    out.content.clear();
    return err;
  }
  out.exists = true;
  out.identity = identityOf(st);
  return kErrorSuccess;
}

std::optional<FileIdentity> currentIdentity(const fs::path& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

ErrorCode updateLocked(const fs::path& path,
                       const std::function<ErrorCode(const FileSnapshot&, Replacement&)>& change) {
  fs::path file;
  if (ErrorCode err = resolveOwnLink(withFolder(path), file); err != kErrorSuccess) return err;
  UniqueFd lock;
  if (ErrorCode err = takeLock(lockPathFor(file), lock); err != kErrorSuccess) return err;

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
