/*
 * Replaces a file so that readers see either the old content or the whole new one, never a part.
 * AtomicFile::begin creates a randomly named temporary beside the target, holds an flock on it,
 * and records the permission bits the result will get. write, writeAt and resize fill the
 * temporary. Errors stick: the first failure is kept in error_, and every later call returns
 * false. commit applies the mode, fsyncs, closes, renames over the target and syncs the folder.
 * Destroying an uncommitted AtomicFile deletes the temporary and leaves the target untouched.
 */
#include "orin/platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

constexpr std::string_view kTemporaryPrefix = ".orin-tmp-";
// One 64-bit random number printed as exactly 16 lowercase hex digits after the prefix, the shape
// that isAtomicTemporaryName accepts.
constexpr size_t kTemporaryDigits = 16;

uint64_t randomNumber() {
  uint64_t value = 0;
  // When getrandom does not fill all eight bytes, a per-thread Mersenne Twister seeded from
  // random_device supplies the number instead.
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  static thread_local std::mt19937_64 fallback{std::random_device{}()};
  return fallback();
}

fs::path folderOf(const fs::path& target) {
  // A bare name such as "settings.ini" has no parent, so its temporary goes in "." too. The
  // temporary must sit in the target's folder so that rename stays on one filesystem, since rename
  // across filesystems fails with EXDEV.
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

fs::path temporaryPathFor(const fs::path& target) {
  char digits[kTemporaryDigits + 1];
  snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(randomNumber()));
  return folderOf(target) / (std::string(kTemporaryPrefix) + digits);
}

// The permission bits the replacement takes: the caller's, else those of the
// regular file it replaces; nullopt leaves the creation mode (0666 less the
// umask).
std::optional<mode_t> finalMode(const fs::path& target, std::optional<mode_t> wanted) {
  // Keeps only the permission, setuid, setgid and sticky bits, so 0100644 becomes 0644.
  if (wanted) return *wanted & 07777;
  struct stat old {};
  // lstat does not follow links, so a symlink or a missing target gives nullopt and the creation
  // mode stays.
  if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return std::nullopt;
}

// A temporary untouched this long whose writer holds no lock on it was left
// by a writer that died; younger ones may be a writer's that is still
// between creating and locking it.
constexpr time_t kAbandonedAfterSeconds = 60;

// Removes the temporaries that writers killed mid-write left in the folder:
// a live writer holds an flock on its temporary until the rename, and the
// kernel drops it when the writer dies.
void removeAbandonedTemporaries(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!isAtomicTemporaryName(entry->d_name)) continue;
    const int fd =
        openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // All four conditions must hold. For example, an unlocked temporary of this user last modified
    // 90 s ago is removed, while one modified 30 s ago stays.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        now - info.st_mtime >= kAbandonedAfterSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::begin(const fs::path& target, std::optional<mode_t> mode,
                                              ErrorCode& error) {
  // A path such as "dir/" has no file name to replace.
  if (target.empty() || !target.has_filename()) {
    error = kErrorInvalidParameter;
    return nullptr;
  }
  removeAbandonedTemporaries(folderOf(target));
  // A clash with another writer's random name is retried; anything else is
  // the folder's answer.
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path temporary = temporaryPathFor(target);
    int fd;
    do {
      fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);  // held until the rename, or the writer's death
      error = kErrorSuccess;
      // The mode is worked out here, from the file as it is when writing begins.
      return std::unique_ptr<AtomicFile>(
          new AtomicFile(target, std::move(temporary), fd, finalMode(target, mode)));
    }
    if (errno != EEXIST) {
      error = errno == ENOENT ? kErrorPathNotFound : errorFromErrno(errno);
      return nullptr;
    }
  }
  error = kErrorAlreadyExists;
  return nullptr;
}

AtomicFile::AtomicFile(fs::path target, fs::path temporary, int fd, std::optional<mode_t> mode)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd), mode_(mode) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  // On destruction the temporary is unlinked unless the rename succeeded.
  if (!committed_) unlink(temporary_.c_str());
}

bool AtomicFile::fail(int err) {
  // A zero errno is recorded as EIO, so a failure never leaves error_ at success.
  if (error_ == kErrorSuccess) error_ = errorFromErrno(err ? err : EIO);
  return false;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (error_ != kErrorSuccess) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 for a nonempty request counts as ENOSPC, so the loop cannot spin.
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::writeAt(uint64_t offset, const void* data, size_t size) {
  if (error_ != kErrorSuccess) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // pwrite writes at offset + done and leaves the file offset that write() uses where it was.
    ssize_t n = pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::resize(uint64_t size) {
  if (error_ != kErrorSuccess) return false;
  // off_t is signed, so a size above INT64_MAX would turn negative; it is refused with EFBIG.
  if (size > static_cast<uint64_t>(INT64_MAX)) return fail(EFBIG);
  return ftruncate(fd_, static_cast<off_t>(size)) == 0 || fail(errno);
}

ErrorCode AtomicFile::commit() {
  // A repeated commit after success does nothing. After a failure the stored error is returned and
  // the temporary waits for the destructor.
  if (committed_) return kErrorSuccess;
  if (error_ != kErrorSuccess) return error_;
  if (mode_ && fchmod(fd_, *mode_) != 0) fail(errno);
  // fsync comes before the rename, so the target never names a file whose data is not yet on disk.
  if (error_ == kErrorSuccess && fsync(fd_) != 0) fail(errno);
  const int closed = close(fd_);
  // fd_ is always cleared, so the destructor never closes it a second time.
  fd_ = -1;
  if (error_ == kErrorSuccess && closed != 0) fail(errno);
  if (error_ == kErrorSuccess && rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  if (error_ != kErrorSuccess) return error_;
  committed_ = true;
  // Syncing the folder makes the rename itself durable; a failure here is not reported.
  syncFolder(folderOf(target_));
  return kErrorSuccess;
}

ErrorCode writeFileAtomically(const fs::path& target, std::string_view content,
                              std::optional<mode_t> mode) {
  ErrorCode error = kErrorSuccess;
  auto file = AtomicFile::begin(target, mode, error);
  if (!file) return error;
  // The result of write is ignored because a failure sticks and commit returns it.
  file->write(content);
  return file->commit();
}

bool isAtomicTemporaryName(std::string_view fileName) {
  if (fileName.size() != kTemporaryPrefix.size() + kTemporaryDigits ||
      fileName.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
    return false;
  for (char c : fileName.substr(kTemporaryPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void syncFolder(const fs::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace orin::platform
