#pragma once
// The audio facts of an MP3 file: bit rate, length, size and lyrics.
//
// id3lib supplies the file size and whether the song carries lyrics. Bit rate,
// VBR and length come from the MPEG frames themselves (mp3_stream.h): id3lib
// takes the length of a file without a Xing header from the first frame's
// bit rate (wrong for every variable-bitrate file without one), knows no VBRI
// header, counts an APE tag as audio, and believes a Xing header of a file that
// was cut short. id3lib's own figures are used only when the frames cannot be
// read but id3lib found an MPEG header.
#include <cstdint>
#include <optional>
#include <string>

namespace orin::musicmgr {

struct AudioFacts {
  std::string bitrate;  // "%i kbit/s" or "%i kbit/s (VBR)"
  int lengthSeconds = 0;
  int64_t size = 0;     // bytes of the whole file
  bool lyrics = false;
};

// Nothing when the file has no MPEG audio header.
std::optional<AudioFacts> readAudioFacts(const std::string& path);

// The bit rate text: the VBR average (bit/s) when not 0, else the header bit rate.
std::string bitrateText(int headerBitrate, int vbrAverageBitrate);

}  // namespace orin::musicmgr
