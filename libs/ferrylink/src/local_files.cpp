#include "local_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orin::ferrylink {

namespace fs = std::filesystem;

bool writeMirrorFile(const fs::path& file, uint64_t size, const std::vector<uint8_t>& head) {
  std::error_code ec;
  if (head.empty() && fs::is_regular_file(file, ec) && !fs::is_symlink(file, ec) &&
      fs::file_size(file, ec) == size)
    return true;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  fs::path temp = file.parent_path() / (kPartPrefix + file.filename().string());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  size_t headSize = static_cast<size_t>(std::min<uint64_t>(head.size(), size));
  ok = ok &&
       (headSize == 0 || ::pwrite(fd, head.data(), headSize, 0) == static_cast<ssize_t>(headSize));
  ok = ::close(fd) == 0 && ok;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeFileAtomically(const fs::path& file, const std::string& text) {
  fs::path temp = file;
  temp += ".fery-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace orin::ferrylink
