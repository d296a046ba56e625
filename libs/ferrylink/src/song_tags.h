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
// The tag in a song's first bytes, read in memory (the song's type found
// from its content).
std::optional<SongTag> readTagFromHead(const std::vector<uint8_t>& head);

// The bytes of the ID3v2 tag at a song's start, its 10-byte header
// included; 0 when the start holds no ID3v2 header.
uint64_t id3TagBytes(const std::vector<uint8_t>& start);

// How many bytes of a song's start hold its ID3v2 tag and first frames:
// what the mirror keeps of a phone song to read its tag and length.
uint64_t songHeadBytes(const std::vector<uint8_t>& start);
inline constexpr uint64_t kMaxSongHeadBytes = 1 << 20;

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
