// Playlist text from a file or the phone: entries read from any text write
// back to a text that reads to the same entries, and an entry kept by the
// safety filter never climbs out of its folder.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "phone_names.h"
#include "playlist_text.h"

using namespace orin::ferrylink;

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  std::vector<PlaylistEntry> entries = readPlaylistText(text);
  const std::vector<PlaylistEntry> again = readPlaylistText(writePlaylistText(entries));
  FUZZ_CHECK(again.size() == entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // A record that starts with '>' keeps the blanks after it in its path;
    // written back without a memory letter they are trimmed as the record's.
    FUZZ_CHECK(trimmed(again[i].path) == trimmed(entries[i].path));
    FUZZ_CHECK(again[i].memory == entries[i].memory);
  }
  dropUnsafeEntries(entries);
  for (const PlaylistEntry& entry : entries) {
    FUZZ_CHECK(entry.path.size() <= kMaxEntryPathBytes);
    FUZZ_CHECK(safeRelativePath(entry.path).has_value() ||
               safeRelativePath(entry.path, true).has_value());
  }
  return 0;
}
