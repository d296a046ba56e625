#pragma once
// Names in the registry and in profile files match without regard to case,
// as on Windows. Only ASCII letters are folded; other bytes (UTF-8 included)
// must match exactly.
#include <algorithm>
#include <string_view>

namespace orin::platform::detail {

inline char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace orin::platform::detail
