#pragma once
// Real MP3 files for tests and benchmarks, written frame by frame: silent
// MPEG audio layer III frames (which every decoder plays), of any MPEG
// version, constant or variable bitrate, with a Xing, Info or VBRI header or
// none, behind and before tags of any size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orin::test {

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };
enum class VbrHeaderKind { None, Xing, Info, Vbri };

struct Mp3Spec {
  MpegVersion version = MpegVersion::Mpeg1;
  int sampleRate = 44100;
  bool mono = false;
  // Bit rates (kbit/s) used in turn, frame after frame: one = constant.
  std::vector<int> bitrates{128};
  double seconds = 5;
  VbrHeaderKind header = VbrHeaderKind::None;
  uint32_t id3v2Padding = 0;  // bytes of an empty ID3v2 tag in front (0 = none)
  bool apeTag = false;        // an APEv2 tag at the end
  bool id3v1Tag = false;      // an ID3v1 tag at the very end
  uint64_t truncateTo = 0;    // cut the file to this many bytes (0 = whole)
};

struct Mp3Made {
  uint64_t audioFrames = 0;  // frames that decode to sound (no header frame)
  double seconds = 0;        // their play time
  uint64_t fileSize = 0;
};

Mp3Made writeMp3(const std::filesystem::path& file, const Mp3Spec& spec);

// Play time measured by decoding the whole file with libmpg123; -1 when it
// cannot be decoded.
double decodedSeconds(const std::filesystem::path& file);

}  // namespace orin::test
