#pragma once
// Files that several processes share and rewrite: the registry hives and the
// profile files. A writer takes an exclusive flock on a lock file beside the
// shared file, re-reads the file, and replaces it by writing a temporary
// file, fsync and rename, so a reader always sees either the old or the new
// file whole and concurrent writers never lose each other's changes. Readers
// need no lock: they open whichever file the last rename left in place.
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "orin/platform/errors.h"

namespace orin::platform::detail {

// Identifies one version of a file: a rename or rewrite changes it, so a
// parsed copy can be kept until the identity changes.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

struct FileSnapshot {
  bool exists = false;
  std::string content;
  FileIdentity identity;
};

// Reads the whole file. A missing file gives exists == false and
// kErrorSuccess; other failures give their error number. Only a regular file
// of at most 32 MiB is read (a FIFO planted in its place never blocks the
// reader), and a final symbolic link only when the user owns it.
ErrorCode readSnapshot(const std::filesystem::path& file, FileSnapshot& out);

// The current identity of the file, or nullopt when it cannot be stat'ed.
std::optional<FileIdentity> currentIdentity(const std::filesystem::path& file);

// What an update does with the file it was given: leave it as it is, or
// replace it with new content.
struct Replacement {
  std::optional<std::string> content;  // nullopt: leave the file unchanged
};

// Under the exclusive lock: reads the file, calls change(snapshot), and when
// it asks for new content writes it atomically (keeping the old file's
// permission bits, or 0666 less the umask for a new file). The folder must
// exist. A read-only file (no write permission bits, or not writable by
// this process) is not replaced: kErrorAccessDenied. kErrorSuccess, or the
// error of the first step that failed; a failed change leaves the old file
// in place. A symbolic link that the user does not own is refused
// (kErrorAccessDenied); the lock file is created 0600 and never through a
// link, and a lock that another writer holds for over 10 s gives
// kErrorTimeout.
//
// change() may itself move the file aside (for a damaged file); the lock is
// held for the whole call.
ErrorCode updateLocked(const std::filesystem::path& file,
                       const std::function<ErrorCode(const FileSnapshot&, Replacement&)>& change);

// Renames the file to "FILE.damaged-YYYYMMDDTHHMMSSZ" (with a counter when
// that name is taken). Used under the lock of updateLocked.
ErrorCode moveAside(const std::filesystem::path& file, std::filesystem::path* movedTo = nullptr);

}  // namespace orin::platform::detail
