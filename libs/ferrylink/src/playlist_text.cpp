/*
 * Converts between playlist text and PlaylistEntry lists. Reading splits the text into records,
 * takes an optional memory letter after the last '>' and turns '/' into '\\'. Writing reverses
 * this, and dropUnsafeEntries filters a list by path length and safety.
 */
#include "playlist_text.h"

#include "phone_names.h"

namespace orin::ferrylink {

namespace {

// Only spaces are trimmed, so all-space text gives an empty string.
std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

}  // namespace

std::vector<PlaylistEntry> readPlaylistText(const std::string& text) {
  std::vector<PlaylistEntry> entries;
  size_t pos = 0;
  for (;;) {
    // For example, "Rock/a.mp3>F:b.mp3\n" gives Rock\a.mp3 with 'F', then b.mp3 with 0, while
    // "a::b" stops after a.
    size_t end = text.find_first_of(":\n\r", pos);
    std::string record =
        trimmed(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (record.empty()) break;
    PlaylistEntry entry;
    size_t mark = record.rfind('>');
    if (mark == std::string::npos || mark == 0) {
      entry.path = without(record, '>');
    } else {
      entry.path = without(record.substr(0, mark), '>');
      std::string letter = without(record.substr(mark + 1), '>');
      char first = letter.empty() ? 0 : letter[0];
      // Any other letter leaves memory at 0.
      entry.memory = (first == 'C' || first == 'F' || first == 'S') ? first : 0;
    }
    for (char& c : entry.path)
      if (c == '/') c = '\\';
    // A record such as ">>F" or "> >F" names no song. Kept, it would end the
    // list the next time the playlist is written and lose every song after it.
    if (!trimmed(entry.path).empty()) entries.push_back(std::move(entry));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return entries;
}

std::string writePlaylistText(const std::vector<PlaylistEntry>& entries) {
  std::string text;
  for (const PlaylistEntry& entry : entries) {
    // Writing stops at the first empty path, since an empty record ends the list when it is read
    // back.
    if (entry.path.empty()) break;
    if (!text.empty()) text += ':';
    for (char c : entry.path) text += c == '\\' ? '/' : c;
    if (entry.memory) {
      text += '>';
      text += entry.memory;
    }
  }
  if (!text.empty()) text += '\n';
  return text;
}

size_t dropUnsafeEntries(std::vector<PlaylistEntry>& entries) {
  return std::erase_if(entries, [](const PlaylistEntry& e) {
    // erase_if returns the count removed.
    return e.path.size() > kMaxEntryPathBytes || !safeRelativePath(e.path, true);
  });
}

}  // namespace orin::ferrylink
