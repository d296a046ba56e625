#pragma once
// Small real MP3 files for the transfer tests and benchmarks: silent MPEG-1
// Layer III frames (128 kbit/s, 44.1 kHz) behind an ID3v2 tag written by
// TagLib.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orin::test {

struct SongSpec {
  std::string title, artist, album, genre;
  int frames = 40;     // 26 ms each
  uint64_t padTo = 0;  // grow the file to this size with more frames
};

void writeSong(const std::filesystem::path& file, const SongSpec& spec);
// Milliseconds of `frames` frames, as TagLib reports them.
int songMilliseconds(int frames);

}  // namespace orin::test
