/*
 * Turns phone-supplied paths into relative paths from checked components, and normalises caller
 * paths. inside() tells whether a path lies lexically within a folder and returns the remainder.
 */
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;

std::optional<fs::path> safeRelativePath(const std::string& phonePath, bool rooted) {
  if (phonePath.size() > kMaxPathBytes) return std::nullopt;
  fs::path result;
  // Example: rooted "/Sounds/a.mp3" skips the leading slash and builds Sounds/a.mp3. Unrooted, the
  // empty first component goes to safeComponent like any other part.
  size_t start =
      rooted && !phonePath.empty() && (phonePath[0] == '/' || phonePath[0] == '\\') ? 1 : 0;
  for (;;) {
    size_t end = phonePath.find_first_of("/\\", start);
    std::string part =
        phonePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!safeComponent(part)) return std::nullopt;
    result /= part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

fs::path normalPath(const std::string& path) {
  std::string text = path;
  for (char& c : text)
    if (c == '\\') c = '/';
  return fs::path(text).lexically_normal();
}

std::optional<fs::path> inside(const fs::path& folder, const fs::path& path) {
  fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  // An empty or "." result means the path is the folder itself, which does not count as inside.
  // Example: folder /m and path /m/../x normalise to /x, relative ../x, and the ".." rejects it.
  if (relative.empty() || relative == ".") return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return relative;
}

}  // namespace orin::ferrylink
