#pragma once
// Replacing a file whole: the new content goes to a temporary file beside the
// target, which is flushed to disk and renamed over the target, and the
// folder is flushed after the rename. A reader sees the old file or the new
// one, never a part, and a power cut leaves one of the two.
//
// The temporary is created exclusively, without following links, under a
// random name of fixed length (".orin-tmp-" and 16 hex digits), so another
// user cannot plant it in a shared folder and a long target name still fits.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "orin/platform/errors.h"

namespace orin::platform {

class AtomicFile {
 public:
  // Starts a replacement of target, whose folder must exist. mode: the new
  // file's permission bits; nullopt keeps those of the file it replaces, or
  // 0666 less the umask for a new file. nullptr (error set) when the
  // temporary cannot be created.
  static std::unique_ptr<AtomicFile> begin(const std::filesystem::path& target,
                                           std::optional<mode_t> mode, ErrorCode& error);
  // Discards the temporary unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends at the current end; false after any failure (the first failure
  // is what commit() reports).
  bool write(const void* data, size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // Writes at an offset, and sets the length (a longer file is sparse).
  bool writeAt(uint64_t offset, const void* data, size_t size);
  bool resize(uint64_t size);

  // Flushes the file, renames it over the target and flushes the folder.
  // kErrorSuccess, or the first error (the target is then left as it was).
  ErrorCode commit();

  const std::filesystem::path& target() const { return target_; }
  // The file being written, for a writer that must open it by name (a
  // library that edits a copy in place). It is removed unless committed.
  const std::filesystem::path& temporaryPath() const { return temporary_; }

 private:
  AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd,
             std::optional<mode_t> mode);
  bool fail(int err);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  std::optional<mode_t> mode_;
  ErrorCode error_ = kErrorSuccess;
  bool committed_ = false;
};

// Replaces target with content in one call (see AtomicFile::begin for mode).
ErrorCode writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                              std::optional<mode_t> mode = std::nullopt);

// True for the names AtomicFile gives its temporaries, so that a folder
// listing can pass over them.
bool isAtomicTemporaryName(std::string_view fileName);

// Flushes a folder's entries (after a rename, link or unlink in it) to disk.
// Best effort: file systems that cannot flush a folder are not an error.
void syncFolder(const std::filesystem::path& folder);

}  // namespace orin::platform
