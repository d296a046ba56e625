/*
 * Writes mirror files as sparse files of a song's full size with its head at the start, tests
 * paths for symbolic links on the way down a folder, and reads small regular files whole. Each
 * open is checked with fstat, so only regular files are written or read.
 */
#include "local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// pwrite may write less than asked, so the loop continues from where it stopped. A zero or failed
// write ends it with false.
bool writeAll(int fd, const uint8_t* data, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeMirrorFile(const fs::path& file, uint64_t size, const std::vector<uint8_t>& head) {
  std::error_code ec;
  if (head.empty() && fs::symlink_status(file, ec).type() == fs::file_type::regular &&
      fs::file_size(file, ec) == size)
    return true;
  // The size must fit the signed off_t that ftruncate takes.
  if (size > static_cast<uint64_t>(INT64_MAX)) return false;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps the open of a FIFO from
  // hanging before fstat rejects it.
  Descriptor out{
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644)};
  struct stat info {};
  if (out.fd < 0 || ::fstat(out.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size_t headSize = static_cast<size_t>(std::min<uint64_t>(head.size(), size));
  // Emptied first, so that nothing of an earlier head is left beyond this one.
  bool ok = ::ftruncate(out.fd, 0) == 0 && ::ftruncate(out.fd, static_cast<off_t>(size)) == 0 &&
            writeAll(out.fd, head.data(), headSize, 0);
  // Closed by hand so that a failing close also makes the result false. The descriptor is cleared
  // first so Descriptor does not close it again.
  int closing = out.fd;
  out.fd = -1;
  return ::close(closing) == 0 && ok;
}

bool leavesFolder(const fs::path& folder, const fs::path& path) {
  auto relative = inside(folder, path);
  if (!relative) return true;
  fs::path step = folder;
  // Each step is tested without being followed. Example: folder /m and path /m/a/b.mp3 test /m/a,
  // then /m/a/b.mp3.
  for (const fs::path& part : *relative) {
    step /= part;
    std::error_code ec;
    if (fs::symlink_status(step, ec).type() == fs::file_type::symlink) return true;
  }
  return false;
}

std::optional<std::string> readSmallFile(const fs::path& file, uint64_t maxBytes) {
  Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) > maxBytes)
    return std::nullopt;
  std::string text;
  char buffer[16384];
  for (ssize_t n; (n = ::read(in.fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) return std::nullopt;
    text.append(buffer, static_cast<size_t>(n));
    // Checked again while reading, as the file may have grown since fstat.
    if (text.size() > maxBytes) return std::nullopt;
  }
  return text;
}

}  // namespace orin::ferrylink
