#pragma once
// The playlist text the music manager keeps (".pls"): entries "path>L"
// separated by ':', a line feed after the last, '\\' written as '/'.
#include <optional>
#include <string>
#include <vector>

namespace orin::ferrylink {

inline constexpr size_t kMaxEntryPathBytes = 515;

struct PlaylistEntry {
  std::string path;  // with backslashes
  char memory = 0;   // 'F', 'C', 'S' or 0
};

// Reads the entries the way the music manager does: a record ends at ':',
// LF, CR or the end; an empty record ends the list; a record whose path is
// empty (">F") is skipped.
std::vector<PlaylistEntry> readPlaylistText(const std::string& text);
std::string writePlaylistText(const std::vector<PlaylistEntry>& entries);

// Keeps only entries whose path is a chain of safe components of bounded
// length; returns how many were dropped.
size_t dropUnsafeEntries(std::vector<PlaylistEntry>& entries);

}  // namespace orin::ferrylink
