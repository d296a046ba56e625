/*
 * Builds folder listings, the capability object and the media index from the store's folders on
 * disk. StorePaths maps phone paths onto real folders. TagCache keeps each song's tags and rereads
 * a file only when its write time or size changes. Files of unfinished transfers are left out of
 * every result, and `prepare` deletes them. The config and paths are held by reference and must
 * outlive the objects.
 */
#include "store_objects.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>

namespace orin::phone {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

bool isMp3(const fs::path& path) { return hasExtension(path, ".mp3"); }

}  // namespace

// Tags of the store's songs, read once per file version.
struct DiskObjects::TagCache {
  // The write time and size identify the file version that the cached entry came from.
  struct Item {
    fs::file_time_type time;
    uint64_t size = 0;
    IndexEntry entry;
  };
  std::mutex mutex;
  std::map<std::string, Item> items;

  IndexEntry get(const fs::path& file, uint64_t size) {
    std::error_code ec;
    // If the time cannot be read, the error form of last_write_time returns file_time_type::min(),
    // and the entry is cached under that value.
    auto time = fs::last_write_time(file, ec);
    // The lock guards only the map, because `mediaIndex` may run from more than one caller.
    std::lock_guard lock(mutex);
    auto found = items.find(file.string());
    // Both values must match. A file rewritten at the same size but with a newer time is read
    // again.
    if (found != items.end() && found->second.time == time && found->second.size == size)
      return found->second.entry;
    IndexEntry entry;
    entry.size = size;
    // Only ".mp3" files, in any letter case, are read by TagLib; other files get just their size.
    if (isMp3(file)) {
      TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
      if (!ref.isNull() && ref.tag()) {
        // to8Bit(true) yields UTF-8.
        entry.title = ref.tag()->title().to8Bit(true);
        entry.artist = ref.tag()->artist().to8Bit(true);
        entry.album = ref.tag()->album().to8Bit(true);
        entry.genre = ref.tag()->genre().to8Bit(true);
      }
      if (!ref.isNull() && ref.audioProperties())
        entry.durationMs = static_cast<uint32_t>(ref.audioProperties()->lengthInMilliseconds());
    }
    // The new entry replaces any stale one under the same path.
    items[file.string()] = {time, size, entry};
    return entry;
  }
};

DiskObjects::DiskObjects(const StoreConfig& config, const StorePaths& paths)
    : config_(config), paths_(paths), tags_(std::make_unique<TagCache>()) {}

DiskObjects::~DiskObjects() = default;

bool DiskObjects::prepare() {
  std::error_code ec;
  // Creation errors are ignored here; the checks at the end decide the result.
  for (const fs::path& songs : paths_.songRoots()) fs::create_directories(songs, ec);
  fs::create_directories(paths_.playlistFolder(), ec);
  // `dir` is cleaned as a whole, so leftovers in the playlist folder are removed too.
  removeUnfinished(config_.dir);
  if (paths_.hasExternal()) removeUnfinished(config_.externalDir);
  // Only the internal song folder and the playlist folder decide the result.
  return fs::is_directory(paths_.songRoots()[0]) && fs::is_directory(paths_.playlistFolder());
}

std::vector<ListingEntry> DiskObjects::listing(const PhonePath& path) {
  std::vector<ListingEntry> entries;
  // The root is virtual: it lists the memories' folders and no files.
  if (path.empty()) {
    entries.push_back({kSoundsFolder, true, 0});
    entries.push_back({kPlaylistFolder, true, 0});
    if (paths_.hasExternal()) entries.push_back({config_.externalName, true, 0});
  } else if (auto folder = paths_.resolve(path)) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(*folder, ec)) {
      std::string name = item.path().filename().string();
      // Unfinished files are skipped before their type is looked at.
      if (isUnfinished(item.path())) continue;
      if (item.is_directory(ec))
        entries.push_back({name, true, 0});
      else if (item.is_regular_file(ec))
        entries.push_back({name, false, item.file_size(ec)});
    }
  }
  return entries;
}

Capability DiskObjects::capability() {
  Capability c;
  c.manufacturer = config_.manufacturer;
  c.model = config_.model;
  c.playlistMax = config_.playlistMax;
  c.mediaIndex = config_.mediaIndex;
  // Internal use counts both the songs and the playlists.
  uint64_t usedInternal =
      bytesBelow(config_.dir / kSoundsFolder) + bytesBelow(paths_.playlistFolder());
  // Free space is never negative: with 100 bytes of capacity and 130 used, it is 0, not a
  // wrapped-around value.
  c.memories.push_back({"DEV", "", std::string("/") + kSoundsFolder, config_.capacity,
                        config_.capacity - std::min(usedInternal, config_.capacity)});
  if (paths_.hasExternal()) {
    uint64_t used = bytesBelow(config_.externalDir / kSoundsFolder);
    c.memories.push_back({"MMC", config_.externalName,
                          "/" + config_.externalName + "/" + kSoundsFolder,
                          config_.externalCapacity,
                          config_.externalCapacity - std::min(used, config_.externalCapacity)});
  }
  return c;
}

std::vector<IndexEntry> DiskObjects::mediaIndex() {
  std::vector<IndexEntry> entries;
  std::vector<fs::path> roots = paths_.songRoots();
  // The root's position is the memory number, 0 internal and 1 external, matching
  // StorePaths::memoryOf.
  for (size_t memory = 0; memory < roots.size(); ++memory) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(roots[memory], ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      if (isUnfinished(it->path())) continue;
      // Relative to the memory's song root with forward slashes; root/Artist/a.mp3 becomes
      // "Artist/a.mp3".
      std::string relative = fs::relative(it->path(), roots[memory], ec).generic_string();
      IndexEntry entry = tags_->get(it->path(), it->file_size(ec));
      entry.memory = static_cast<int32_t>(memory);
      // The cache holds only tag data, so memory and path are set on every copy it returns.
      entry.path = relative;
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace orin::phone
