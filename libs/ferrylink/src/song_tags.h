#pragma once
// Tags of the songs the library knows, by mirror path, and the reading of
// a tag from a file (a real song or a mirror file holding its head).
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orin::ferrylink {

struct SongTag {
  std::string title, artist, album, genre;
  uint32_t durationMs = 0;
};

std::optional<SongTag> readTagFromFile(const std::filesystem::path& file);

// The length of an MP3 song from its first bytes and its full size: the
// frame count of a Xing/Info header when there is one, else the size over
// the first frame's bit rate. 0 when no MPEG Layer III frame is found.
uint32_t estimateDurationMs(const std::vector<uint8_t>& head, uint64_t fileSize);

class SongTags {
 public:
  void set(const std::filesystem::path& mirrorPath, SongTag tag);
  void erase(const std::filesystem::path& mirrorPath);
  void clear();
  std::optional<SongTag> find(const std::filesystem::path& mirrorPath) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SongTag> tags_;
};

}  // namespace orin::ferrylink
