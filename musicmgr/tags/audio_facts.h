#pragma once
// The audio facts of an MP3 file: bit rate, length, size and lyrics.
//
// They come from the MPEG frames themselves (mp3_stream.h), read from the
// file's first frames only. id3lib's header figures are plainly wrong for
// many files: it takes the length of a file without a Xing header from the
// first frame's bit rate (wrong for every variable-bitrate file without one),
// counts MPEG-2 and MPEG-2.5 Xing frames as 1152 samples (twice the length,
// half the average bit rate), knows no VBRI header, and reads a LAME "Info"
// frame's own bit rate as the song's. So id3lib is asked only for a file whose
// frames cannot be read here (for example a layer I or II stream); reading it
// for every file would also double the time of adding songs.
#include <cstdint>
#include <optional>
#include <string>

namespace orin::musicmgr {

struct AudioFacts {
  std::string bitrate;  // "%i kbit/s" or "%i kbit/s (VBR)"
  int lengthSeconds = 0;
  int64_t size = 0;  // bytes of the whole file
  bool lyrics = false;
};

// Nothing when the file has no MPEG audio header.
std::optional<AudioFacts> readAudioFacts(const std::string& path);

// The bit rate text: the VBR average (bit/s) when not 0, else the header bit rate.
std::string bitrateText(int headerBitrate, int vbrAverageBitrate);

}  // namespace orin::musicmgr
