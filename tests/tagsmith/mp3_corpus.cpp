/*
 * Builds synthetic MPEG audio files for the tests and measures their real length by decoding them.
 * writeMp3 lays out an optional ID3v2 tag, an optional Xing, Info or VBRI header frame, then the
 * audio frames cycling through the spec's bit rates, then optional APE and ID3v1 tags, and can cut
 * the result short. Each frame is a four-byte header followed by zero bytes. decodedSeconds runs
 * the file through mpg123 and returns -1 when it cannot open or decode it.
 */
#include "mp3_corpus.h"

#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace orin::test {

namespace {

// The two-bit MPEG version field: 3 is MPEG-1, 2 is MPEG-2 and 0 is MPEG-2.5.
int versionBits(MpegVersion v) {
  return v == MpegVersion::Mpeg1 ? 3 : v == MpegVersion::Mpeg2 ? 2 : 0;
}
int samplesPerFrame(MpegVersion v) { return v == MpegVersion::Mpeg1 ? 1152 : 576; }

// Returns the position in the Layer III rate table; index 0 (free format) is never chosen, and an
// unlisted rate throws.
int bitrateIndex(MpegVersion v, int kbps) {
  static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  const int* table = v == MpegVersion::Mpeg1 ? v1 : v2;
  for (int i = 1; i < 15; ++i)
    if (table[i] == kbps) return i;
  throw std::invalid_argument("no such bit rate");
}

// Scaling by 2 or 4 maps the MPEG-2 and MPEG-2.5 rates onto MPEG-1's. For example 22050 * 2 and
// 11025 * 4 both give 44100, index 0, and 12000 * 4 gives 48000, index 1.
int sampleRateIndex(const Mp3Spec& spec) {
  int base = spec.sampleRate * (spec.version == MpegVersion::Mpeg1   ? 1
                                : spec.version == MpegVersion::Mpeg2 ? 2
                                                                     : 4);
  return base == 44100   ? 0
         : base == 48000 ? 1
         : base == 32000 ? 2
                         : throw std::invalid_argument("sample rate");
}

std::string frame(const Mp3Spec& spec, int kbps) {
  int spf = samplesPerFrame(spec.version);
  // Frame size is samples/8 * bitrate / rate, rounded down because no padding bit is set. For
  // example MPEG-1 at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes.
  size_t size = size_t(spf / 8) * size_t(kbps) * 1000 / size_t(spec.sampleRate);
  std::string bytes(size, '\0');
  bytes[0] = char(0xFF);
  // Completes the sync bits, sets the version, sets layer bits 01 (Layer III) and sets the
  // protection bit, meaning no CRC.
  bytes[1] = char(0xE0 | (versionBits(spec.version) << 3) | (1 << 1) | 1);
  bytes[2] = char((bitrateIndex(spec.version, kbps) << 4) | (sampleRateIndex(spec) << 2));
  // Channel mode 11 means single channel.
  bytes[3] = char(spec.mono ? 0xC0 : 0x00);
  return bytes;
}

void putBig32(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v >> 24);
  s[at + 1] = char(v >> 16);
  s[at + 2] = char(v >> 8);
  s[at + 3] = char(v);
}

std::string headerFrame(const Mp3Spec& spec, uint64_t frames, uint64_t bytes) {
  // A fixed rate valid for the version keeps the frame large enough to hold the tag fields written
  // below.
  int kbps = spec.version == MpegVersion::Mpeg1 ? 128 : 64;
  std::string f = frame(spec, kbps);
  // Side-information length for the version and channels; a Xing or Info tag starts right after
  // it.
  size_t side = spec.version == MpegVersion::Mpeg1 ? (spec.mono ? 17 : 32) : (spec.mono ? 9 : 17);
  if (spec.header == VbrHeaderKind::Vbri) {
    // VBRI always sits 32 bytes after the four-byte frame header.
    std::memcpy(&f[36], "VBRI", 4);
    f[36 + 5] = 1;  // version
    putBig32(f, 36 + 10, uint32_t(bytes));
    putBig32(f, 36 + 14, uint32_t(frames));
  } else {
    std::memcpy(&f[4 + side], spec.header == VbrHeaderKind::Xing ? "Xing" : "Info", 4);
    // Flags 3 say both the frame count and the byte count follow.
    putBig32(f, 4 + side + 4, 3);  // frames and bytes present
    putBig32(f, 4 + side + 8, uint32_t(frames));
    putBig32(f, 4 + side + 12, uint32_t(bytes));
  }
  return f;
}

// An ID3v2.3 header with no flags and a size of four 7-bit bytes, followed by `padding` zero bytes
// as the whole body.
std::string id3v2Tag(uint32_t padding) {
  std::string tag = "ID3";
  tag += char(3);
  tag += char(0);
  tag += char(0);
  for (int shift : {21, 14, 7, 0}) tag += char((padding >> shift) & 0x7F);
  tag += std::string(padding, '\0');
  return tag;
}

// An APEv2 tag with a footer only, holding one Title item. All numbers are little-endian, and the
// size covers the item plus the 32-byte footer.
std::string apeTag() {
  std::string item;
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
  };
  std::string value = "APE tagged";
  put32(item, uint32_t(value.size()));
  put32(item, 0);
  item += "Title";
  item += '\0';
  item += value;
  std::string footer = "APETAGEX";
  put32(footer, 2000);
  put32(footer, uint32_t(item.size() + 32));
  put32(footer, 1);
  put32(footer, 0);  // no header
  footer += std::string(8, '\0');
  return item + footer;
}

}  // namespace

Mp3Made writeMp3(const std::filesystem::path& file, const Mp3Spec& spec) {
  int spf = samplesPerFrame(spec.version);
  // Rounds up so the audio lasts at least spec.seconds. For example 12 * 44100 / 1152 = 459.4
  // becomes 460 frames.
  uint64_t frames = uint64_t(std::ceil(spec.seconds * spec.sampleRate / spf));
  std::string audio;
  for (uint64_t i = 0; i < frames; ++i)
    audio += frame(spec, spec.bitrates[i % spec.bitrates.size()]);

  std::string out = spec.id3v2Padding ? id3v2Tag(spec.id3v2Padding) : std::string();
  // The header records only the audio frames and bytes, not itself or any tag.
  if (spec.header != VbrHeaderKind::None) out += headerFrame(spec, frames, audio.size());
  out += audio;
  if (spec.apeTag) out += apeTag();
  if (spec.id3v1Tag) {
    std::string v1(128, '\0');
    std::memcpy(v1.data(), "TAG", 3);
    // Genre byte 12 in the last position of the ID3v1 tag.
    v1[127] = char(12);
    out += v1;
  }
  // truncateTo 0, or any size at or past the end, leaves the file whole.
  if (spec.truncateTo && spec.truncateTo < out.size()) out.resize(spec.truncateTo);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(out.data(), std::streamsize(out.size()));
  // The length comes from the rounded-up frame count, so it can slightly exceed spec.seconds.
  return Mp3Made{frames, double(frames) * spf / spec.sampleRate, out.size()};
}

double decodedSeconds(const std::filesystem::path& file) {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle) return -1;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  double seconds = -1;
  if (mpg123_open(handle, file.c_str()) == MPG123_OK) {
    long rate = 0;
    int channels = 0, encoding = 0;
    uint64_t bytes = 0;
    unsigned char buffer[65536];
    size_t done = 0;
    int result;
    // Reads decoded PCM until mpg123 reports anything but OK or a new format; a new format
    // refreshes rate, channels and encoding.
    while ((result = mpg123_read(handle, buffer, sizeof buffer, &done)) == MPG123_OK ||
           result == MPG123_NEW_FORMAT) {
      if (result == MPG123_NEW_FORMAT) mpg123_getformat(handle, &rate, &channels, &encoding);
      bytes += done;
    }
    // Also counts whatever the call that ended the loop delivered.
    bytes += done;
    if (rate > 0 && channels > 0)
      seconds = double(bytes) / double(mpg123_encsize(encoding) * channels) / double(rate);
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return seconds;
}

}  // namespace orin::test
