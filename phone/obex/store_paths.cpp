/*
 * Maps phone paths onto the configured folders, and finds files of transfers that never completed.
 * `resolve`, `memoryOf` and `inSongs` decide by the same first components. "Sounds" and
 * "Playlists" belong to the internal memory. The external memory's name must be followed by
 * "Sounds" to reach songs.
 */
#include "store_paths.h"

#include "orin/platform/ascii_case.h"
#include "orin/platform/atomic_file.h"

namespace orin::phone {

namespace fs = std::filesystem;

namespace {

// What earlier versions of the store named a file still arriving.
constexpr const char* kOldUnfinishedPrefix = ".part-";

}  // namespace

bool isUnfinished(const fs::path& path) {
  std::string name = path.filename().string();
  // Both the temporary names of atomic file writes and the older ".part-" prefix count as
  // unfinished.
  return platform::isAtomicTemporaryName(name) || name.starts_with(kOldUnfinishedPrefix);
}

bool hasExtension(const fs::path& path, const char* extension) {
  // The comparison ignores case, so "SONG.MP3" matches ".mp3"; the extension must be passed in
  // lower case with its dot.
  return platform::toLowerAscii(path.extension().string()) == extension;
}

// A file still arriving is counted once it is complete, against the room it
// then needs.
uint64_t bytesBelow(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  // An error ends the walk; the total gathered so far is returned.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !isUnfinished(it->path())) total += it->file_size(ec);
  }
  return total;
}

void removeUnfinished(const fs::path& folder) {
  std::error_code ec;
  // Paths are collected first and removed after the walk ends, so the iteration never sees its own
  // deletions.
  std::vector<fs::path> parts;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (isUnfinished(it->path())) parts.push_back(it->path());
  for (const fs::path& part : parts) fs::remove(part, ec);
}

std::optional<fs::path> StorePaths::resolve(const PhonePath& path) const {
  if (path.empty()) return std::nullopt;
  fs::path base;
  size_t rest = 1;
  if (path[0] == kSoundsFolder) {
    base = config_.dir / kSoundsFolder;
  } else if (path[0] == kPlaylistFolder) {
    base = config_.dir / kPlaylistFolder;
  } else if (hasExternal() && path[0] == config_.externalName) {
    // The external name alone resolves to the external folder itself, not to its Sounds folder.
    if (path.size() == 1) return config_.externalDir;
    // Any second component other than Sounds is refused; with the external memory named "Card",
    // {"Card","Music"} gives nullopt.
    if (path[1] != kSoundsFolder) return std::nullopt;
    base = config_.externalDir / kSoundsFolder;
    rest = 2;
  } else {
    return std::nullopt;
  }
  // The remaining components are appended in order: {"Sounds","Rock","x"} gives dir/Sounds/Rock/x.
  for (size_t i = rest; i < path.size(); ++i) base /= path[i];
  return base;
}

int StorePaths::memoryOf(const PhonePath& path) const {
  if (path.empty()) return -1;
  // The playlists live in the internal memory, so they count as memory 0.
  if (path[0] == kSoundsFolder || path[0] == kPlaylistFolder) return 0;
  if (hasExternal() && path[0] == config_.externalName) return 1;
  return -1;
}

bool StorePaths::inSongs(const PhonePath& path) const {
  if (path.empty()) return false;
  if (path[0] == kSoundsFolder) return true;
  // Inside the external memory, only paths under its Sounds folder count as songs.
  return path.size() >= 2 && path[0] == config_.externalName && path[1] == kSoundsFolder;
}

bool StorePaths::inPlaylists(const PhonePath& path) const {
  // Only the playlist folder itself qualifies, never a path below it.
  return path.size() == 1 && path[0] == kPlaylistFolder;
}

std::vector<fs::path> StorePaths::songRoots() const {
  // The internal root comes first, so its index 0 matches memory 0 in `memoryOf`.
  std::vector<fs::path> roots = {config_.dir / kSoundsFolder};
  if (hasExternal()) roots.push_back(config_.externalDir / kSoundsFolder);
  return roots;
}

fs::path StorePaths::playlistFolder() const { return config_.dir / kPlaylistFolder; }

}  // namespace orin::phone
