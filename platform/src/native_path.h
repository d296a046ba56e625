#pragma once
// Windows-style paths that callers build ("Common\LinkCore.dll",
// ProductDir + "\" + file) name native files with '/' separators.
#include <algorithm>
#include <string>

namespace orin::platform::detail {

inline std::string nativeSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace orin::platform::detail
