#include "audio_facts.h"

#include <id3/tag.h>

#include <cstdio>

#include "mp3_stream.h"

namespace orin::musicmgr {

std::string bitrateText(int headerBitrate, int vbrAverageBitrate) {
  char text[48];
  if (vbrAverageBitrate != 0)
    std::snprintf(text, sizeof text, "%i kbit/s (VBR)", vbrAverageBitrate / 1000);
  else
    std::snprintf(text, sizeof text, "%i kbit/s", headerBitrate / 1000);
  return text;
}

std::optional<AudioFacts> readAudioFacts(const std::string& path) {
  ID3_Tag tag;
  tag.Link(path.c_str(), ID3TT_ID3V1 | ID3TT_ID3V2);
  const Mp3_Headerinfo* header = tag.GetMp3HeaderInfo();
  auto stream = readMp3StreamFacts(path);
  if (!stream && !header) return std::nullopt;

  AudioFacts facts;
  facts.size = static_cast<int64_t>(tag.GetFileSize());
  facts.lyrics = tag.HasLyrics() || (stream && stream->lyrics3);
  if (stream) {
    facts.lengthSeconds = static_cast<int>(stream->seconds);
    facts.bitrate = bitrateText(stream->headerBitrate, stream->vbr ? stream->averageBitrate : 0);
  } else {
    facts.lengthSeconds = static_cast<int>(header->time);
    facts.bitrate = bitrateText(header->bitrate, static_cast<int>(header->vbr_bitrate));
  }
  return facts;
}

}  // namespace orin::musicmgr
