#pragma once
// The audio facts of an MP3 file read from its MPEG frames: where the audio
// lies between the tags, the first frame, its Xing/Info or VBRI header, and,
// for a variable bitrate without such a header, a walk over the frame headers.
#include <cstdint>
#include <optional>
#include <string>

namespace orin::musicmgr {

struct Mp3StreamFacts {
  int version = 0;        // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
  int sampleRate = 0;     // Hz
  int headerBitrate = 0;  // bit/s of the first audio frame
  bool vbr = false;
  int averageBitrate = 0;   // bit/s over the whole stream
  double seconds = 0;       // play time
  uint64_t audioBytes = 0;  // between the tags
  uint64_t fileSize = 0;
  bool lyrics3 = false;  // a Lyrics3 block before the ID3v1 tag
};

// Nothing when the file holds no MPEG audio layer III frames.
std::optional<Mp3StreamFacts> readMp3StreamFacts(const std::string& path);

}  // namespace orin::musicmgr
