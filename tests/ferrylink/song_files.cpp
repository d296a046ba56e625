/*
 * Writes a playable MP3 for the tests: a run of identical silent frames, with TagLib adding an
 * ID3v2 tag afterwards. songMilliseconds gives the matching play time, at 1152 samples per frame.
 */
#include "song_files.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fstream>
#include <vector>

namespace orin::test {

namespace {
constexpr size_t kFrameBytes = 417;  // 144 * 128000 / 44100, no padding
}

void writeSong(const std::filesystem::path& file, const SongSpec& spec) {
  std::filesystem::create_directories(file.parent_path());
  std::vector<char> frame(kFrameBytes, 0);
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  frame[3] = char(0xC4);
  uint64_t frames = static_cast<uint64_t>(spec.frames);
  // padTo only ever adds frames, rounding down. With padTo 1000000, frames becomes 2398, which is
  // 999966 bytes of audio before the tag.
  if (spec.padTo > frames * kFrameBytes) frames = spec.padTo / kFrameBytes;
  {
    // The stream is closed at the end of this scope so that every frame is on disk before TagLib
    // opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (uint64_t i = 0; i < frames; ++i)
      out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  }
  TagLib::MPEG::File mp3(file.c_str());
  TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
  tag->setTitle(TagLib::String(spec.title, TagLib::String::UTF8));
  tag->setArtist(TagLib::String(spec.artist, TagLib::String::UTF8));
  tag->setAlbum(TagLib::String(spec.album, TagLib::String::UTF8));
  tag->setGenre(TagLib::String(spec.genre, TagLib::String::UTF8));
  mp3.save(TagLib::MPEG::File::ID3v2);
}

// 40 frames give 40*1152*1000/44100 = 1044 ms, since integer division cuts off the fraction.
int songMilliseconds(int frames) { return static_cast<int>(int64_t(frames) * 1152 * 1000 / 44100); }

}  // namespace orin::test
