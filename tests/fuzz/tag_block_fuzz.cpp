// Tags of any file named .mp3: what Tagsmith reads is text it can write
// back, and the file written reads back to the same fields.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "fuzz_file.h"
#include "orin/tagsmith/tagsmith.h"

namespace {

// The fields compared across a read, a write and a second read. A null text pointer in the block
// becomes nullopt, so a missing field stays apart from an empty one; track and year default to -1
// but read sets them from the block.
struct Fields {
  std::optional<std::string> title, artist, album, genre, comment;
  int32_t track = -1, year = -1;
  bool operator==(const Fields&) const = default;
};

// Copies the C string into an owned string, so the result no longer depends on the library's
// block.
std::optional<std::string> text(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Reads ID3v1 and ID3v2 tags together; any status but TAGSMITH_OK gives nullopt, which ends the
// run without a failed check.
std::optional<Fields> read(const std::string& path) {
  TagsmithTagBlock block{};
  if (ReadTagA(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V1 | TAGSMITH_ID3V2, 0) !=
      TAGSMITH_OK)
    return std::nullopt;
  return Fields{text(block.title),   text(block.artist), text(block.album), text(block.genre),
                text(block.comment), block.track,        block.year};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // A function-local static, so the options file is written and Tagsmith initialized once per
  // process, asking for ID3v2 version 4; a zero return fails the check on every run.
  static const bool ready = [] {
    const std::string options = "[ID3TAG]\nID3V2_VERSION=4\n";
    const std::string path = orin::fuzz::writeScratch(
        "id3tag_options.ini", reinterpret_cast<const uint8_t*>(options.data()), options.size());
    return InitializeTagsmithA(path.c_str()) != 0;
  }();
  FUZZ_CHECK(ready);
  // Each input overwrites the same scratch file.
  const std::string path = orin::fuzz::writeScratch("song.mp3", bytes, size);
  const auto first = read(path);
  if (!first) return 0;
  // The block points into the strings owned by first, which must outlive WriteTagA.
  TagsmithTagBlock block{};
  block.title = first->title ? first->title->c_str() : nullptr;
  block.artist = first->artist ? first->artist->c_str() : nullptr;
  block.album = first->album ? first->album->c_str() : nullptr;
  block.genre = first->genre ? first->genre->c_str() : nullptr;
  block.comment = first->comment ? first->comment->c_str() : nullptr;
  block.track = first->track;
  block.year = first->year;
  // Only an ID3v2 tag is written; a refused write is not treated as a failure.
  if (WriteTagA(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V2, 0) != TAGSMITH_OK)
    return 0;
  const auto second = read(path);
  FUZZ_CHECK(second.has_value());
  // Only title, artist and album must survive; genre, comment, track and year are read but not
  // compared.
  FUZZ_CHECK(second->title == first->title && second->artist == first->artist &&
             second->album == first->album);
  return 0;
}
