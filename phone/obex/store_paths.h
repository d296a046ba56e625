#pragma once
// Where the phone's folders live on disk, and the file-name rules of the
// store.
//
//   /Sounds                 internal memory songs      (dir/Sounds)
//   /NAME/Sounds            external memory songs      (externalDir/Sounds)
//   /Playlists              playlist files "N.pls"     (dir/Playlists)
//
// The root itself is virtual: it lists those folders and holds no files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "obex_names.h"
#include "obex_objects.h"
#include "store_config.h"

namespace orin::phone {

inline constexpr const char* kSoundsFolder = obex::kSongFolder;
inline constexpr const char* kPlaylistFolder = "Playlists";

// A folder as the client names it, one component per element; empty is
// the root.
using PhonePath = std::vector<std::string>;

// A name a client may use is one safe component.
using obex::safeComponent;
// A file still arriving (or left by a transfer that never completed).
bool isUnfinished(const std::filesystem::path& path);
bool hasExtension(const std::filesystem::path& path, const char* extension);
// Bytes of the finished files below a folder.
uint64_t bytesBelow(const std::filesystem::path& folder);
// Removes the files of transfers that never completed below a folder.
void removeUnfinished(const std::filesystem::path& folder);

class StorePaths {
 public:
  explicit StorePaths(const StoreConfig& config) : config_(config) {}

  // The real folder of a phone path; nullopt when the path leads nowhere
  // (the root included).
  std::optional<std::filesystem::path> resolve(const PhonePath& path) const;
  // Which memory (0 internal, 1 external) a phone path belongs to; -1 none.
  int memoryOf(const PhonePath& path) const;
  bool inSongs(const PhonePath& path) const;
  bool inPlaylists(const PhonePath& path) const;

  // The song folder of every memory, the internal one first.
  std::vector<std::filesystem::path> songRoots() const;
  std::filesystem::path playlistFolder() const;
  bool hasExternal() const { return !config_.externalName.empty(); }

 private:
  const StoreConfig& config_;
};

}  // namespace orin::phone
