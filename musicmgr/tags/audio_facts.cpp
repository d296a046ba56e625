/*
 * Gathers an MP3 file's size, lyrics flag, whole-second length and bit rate text, from the frame
 * reader in mp3_stream.h and, only when that finds no frame, from id3lib's header info.
 */
#include "audio_facts.h"

#include <id3/tag.h>

#include <cstdio>

#include "mp3_stream.h"

namespace orin::musicmgr {

std::string bitrateText(int headerBitrate, int vbrAverageBitrate) {
  char text[48];
  // Integer division truncates: 192500 bit/s shows as "192 kbit/s (VBR)".
  if (vbrAverageBitrate != 0)
    std::snprintf(text, sizeof text, "%i kbit/s (VBR)", vbrAverageBitrate / 1000);
  else
    std::snprintf(text, sizeof text, "%i kbit/s", headerBitrate / 1000);
  return text;
}

std::optional<AudioFacts> readAudioFacts(const std::string& path) {
  if (auto stream = readMp3StreamFacts(path)) {
    AudioFacts facts;
    facts.size = static_cast<int64_t>(stream->fileSize);
    facts.lyrics = stream->lyrics3;
    facts.lengthSeconds = static_cast<int>(stream->seconds);
    // A constant-bitrate stream passes 0 here, so the first frame's header bit rate is shown.
    facts.bitrate = bitrateText(stream->headerBitrate, stream->vbr ? stream->averageBitrate : 0);
    return facts;
  }
  ID3_Tag tag;
  tag.Link(path.c_str(), ID3TT_ID3V1 | ID3TT_ID3V2);
  const Mp3_Headerinfo* header = tag.GetMp3HeaderInfo();
  if (!header) return std::nullopt;
  AudioFacts facts;
  facts.size = static_cast<int64_t>(tag.GetFileSize());
  facts.lyrics = tag.HasLyrics();
  facts.lengthSeconds = static_cast<int>(header->time);
  facts.bitrate = bitrateText(header->bitrate, static_cast<int>(header->vbr_bitrate));
  return facts;
}

}  // namespace orin::musicmgr
