/*
 * Header-only helpers: stripping trailing CR and LF from a view, and removing in place every
 * occurrence of a substring or of listed characters.
 */
#pragma once
// Small text helpers of the channel.
#include <string>
#include <string_view>

namespace orin::connlib::detail {

inline std::string_view trimTrailingLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

inline void eraseAll(std::string& text, std::string_view what) {
  // An empty pattern is found at every position, so the loop would never end.
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
}

inline void eraseChars(std::string& text, std::string_view chars) {
  std::erase_if(text, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}

}  // namespace orin::connlib::detail
