#include "mp3_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace orin::musicmgr {

namespace {

// Above the fastest MPEG audio (free format included).
constexpr double kMaxAverageBitrate = 640000;

// One MPEG audio layer III frame header.
struct FrameHeader {
  int version = 0;  // 1, 2 or 25
  int bitrate = 0;  // bit/s
  int sampleRate = 0;
  bool mono = false;
  int size = 0;  // bytes of the whole frame
  int samples = 0;

  int sideInfoBytes() const { return version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17); }
  bool sameStream(const FrameHeader& other) const {
    return version == other.version && sampleRate == other.sampleRate;
  }
};

std::optional<FrameHeader> parseHeader(const uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
  int versionBits = (b[1] >> 3) & 3, layerBits = (b[1] >> 1) & 3;
  int rateIndex = b[2] >> 4, sampleIndex = (b[2] >> 2) & 3;
  if (versionBits == 1 || layerBits != 1 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
    return std::nullopt;
  static constexpr std::array<int, 15> kRatesV1{0,   32,  40,  48,  56,  64,  80, 96,
                                                112, 128, 160, 192, 224, 256, 320};
  static constexpr std::array<int, 15> kRatesV2{0,  8,  16, 24,  32,  40,  48, 56,
                                                64, 80, 96, 112, 128, 144, 160};
  static constexpr std::array<int, 3> kSampleRatesV1{44100, 48000, 32000};
  FrameHeader h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.bitrate = (h.version == 1 ? kRatesV1 : kRatesV2)[rateIndex] * 1000;
  h.sampleRate = kSampleRatesV1[sampleIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
  h.mono = (b[3] >> 6) == 3;
  h.samples = h.version == 1 ? 1152 : 576;
  int padding = (b[2] >> 1) & 1;
  h.size = (h.samples / 8) * h.bitrate / h.sampleRate + padding;
  return h;
}

uint32_t bigEndian32(const uint8_t* b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
uint32_t littleEndian32(const uint8_t* b) {
  return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
}
uint32_t synchsafe32(const uint8_t* b) {
  return (uint32_t(b[0] & 0x7F) << 21) | (uint32_t(b[1] & 0x7F) << 14) |
         (uint32_t(b[2] & 0x7F) << 7) | (b[3] & 0x7F);
}

class FileReader {
 public:
  explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = uint64_t(st.st_size);
  }
  ~FileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  uint64_t size() const { return size_; }
  // Up to `count` bytes from `offset`; fewer at the end of the file.
  std::vector<uint8_t> read(uint64_t offset, size_t count) const {
    std::vector<uint8_t> data;
    if (fd_ < 0 || offset >= size_) return data;
    data.resize(static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
    size_t done = 0;
    while (done < data.size()) {
      ssize_t got = ::pread(fd_, data.data() + done, data.size() - done, off_t(offset + done));
      if (got <= 0) break;
      done += size_t(got);
    }
    data.resize(done);
    return data;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// Where the audio lies: after every leading ID3v2 tag, before a trailing
// ID3v1 tag, a Lyrics3 block and an APE tag.
struct AudioRange {
  uint64_t begin = 0, end = 0;
  bool lyrics3 = false;
};

AudioRange findAudioRange(const FileReader& file) {
  AudioRange range{0, file.size(), false};
  for (;;) {
    auto head = file.read(range.begin, 10);
    if (head.size() < 10 || std::memcmp(head.data(), "ID3", 3) != 0) break;
    uint64_t tagSize = 10 + synchsafe32(&head[6]) + ((head[5] & 0x10) ? 10 : 0);
    range.begin += tagSize;
  }
  if (range.end >= 128) {
    auto tail = file.read(range.end - 128, 3);
    if (tail.size() == 3 && std::memcmp(tail.data(), "TAG", 3) == 0) range.end -= 128;
  }
  if (range.end >= 15) {
    auto lyrics = file.read(range.end - 15, 15);
    if (lyrics.size() == 15 && std::memcmp(lyrics.data() + 6, "LYRICS200", 9) == 0) {
      uint64_t size =
          std::strtoull(std::string(lyrics.begin(), lyrics.begin() + 6).c_str(), nullptr, 10);
      if (size + 15 <= range.end) {
        range.end -= size + 15;
        range.lyrics3 = true;
      }
    }
  }
  if (range.end >= 32) {
    auto ape = file.read(range.end - 32, 32);
    if (ape.size() == 32 && std::memcmp(ape.data(), "APETAGEX", 8) == 0) {
      uint64_t size =
          littleEndian32(&ape[12]) + ((littleEndian32(&ape[20]) & 0x80000000u) ? 32 : 0);
      if (size <= range.end) range.end -= size;
    }
  }
  if (range.end < range.begin) range.end = range.begin;
  return range;
}

// The first frame in the first searchBytes after the tags whose successor is
// where its size says (or which ends the audio).
std::optional<std::pair<uint64_t, FrameHeader>> findFirstFrameIn(const FileReader& file,
                                                                 const AudioRange& range,
                                                                 size_t searchBytes) {
  auto data = file.read(range.begin, searchBytes + 2048);
  uint64_t limit = std::min<uint64_t>(range.end - range.begin, data.size());
  for (size_t at = 0; at + 4 <= limit && at < searchBytes; ++at) {
    auto header = parseHeader(&data[at]);
    if (!header) continue;
    uint64_t next = at + uint64_t(header->size);
    if (range.begin + next >= range.end) return std::make_pair(range.begin + at, *header);
    if (next + 4 > data.size()) continue;
    auto following = parseHeader(&data[next]);
    if (following && following->sameStream(*header))
      return std::make_pair(range.begin + at, *header);
  }
  return std::nullopt;
}

// The first frame within 64 KiB after the tags. Most files start their audio
// right after the tag, so a small read comes first.
std::optional<std::pair<uint64_t, FrameHeader>> findFirstFrame(const FileReader& file,
                                                               const AudioRange& range) {
  for (size_t window : {size_t(4096), size_t(64 * 1024)}) {
    if (auto found = findFirstFrameIn(file, range, window)) return found;
    if (range.begin + window >= range.end) break;
  }
  return std::nullopt;
}

struct VbrHeader {
  bool vbr = true;  // false for a LAME "Info" header (constant bitrate)
  uint32_t frames = 0;
  uint32_t bytes = 0;  // 0 when not given
};

std::optional<VbrHeader> parseVbrHeader(const std::vector<uint8_t>& frame, const FrameHeader& h) {
  size_t xing = 4 + size_t(h.sideInfoBytes());
  if (frame.size() >= xing + 16 &&
      (std::memcmp(&frame[xing], "Xing", 4) == 0 || std::memcmp(&frame[xing], "Info", 4) == 0)) {
    VbrHeader header;
    header.vbr = frame[xing] == 'X';
    uint32_t flags = bigEndian32(&frame[xing + 4]);
    if (!(flags & 1)) return std::nullopt;
    size_t at = xing + 8;
    header.frames = bigEndian32(&frame[at]);
    if (flags & 2) header.bytes = bigEndian32(&frame[at + 4]);
    return header;
  }
  if (frame.size() >= 36 + 18 && std::memcmp(&frame[36], "VBRI", 4) == 0) {
    VbrHeader header;
    header.bytes = bigEndian32(&frame[36 + 10]);
    header.frames = bigEndian32(&frame[36 + 14]);
    return header;
  }
  return std::nullopt;
}

// Up to `count` frame headers from `offset`; fewer where the frames there
// stop following each other.
std::vector<FrameHeader> sampleFrames(const FileReader& file, uint64_t offset, uint64_t end,
                                      const FrameHeader& stream, int count) {
  std::vector<FrameHeader> frames;
  // Frames of the stream's first size: a frame of another rate shows at once.
  auto data = file.read(offset, size_t(count) * size_t(stream.size + 1) + 4);
  size_t at = 0;
  while (frames.size() < size_t(count) && at + 4 <= data.size() && offset + at < end) {
    auto h = parseHeader(&data[at]);
    if (!h || !h->sameStream(stream)) break;
    frames.push_back(*h);
    at += size_t(h->size);
  }
  return frames;
}

// The first frame at or after `offset` that is followed by another of the stream.
std::optional<uint64_t> resync(const FileReader& file, uint64_t offset, uint64_t end,
                               const FrameHeader& stream) {
  auto data = file.read(offset, 8192);
  for (size_t at = 0; at + 4 <= data.size() && offset + at < end; ++at) {
    auto h = parseHeader(&data[at]);
    if (!h || !h->sameStream(stream)) continue;
    size_t next = at + size_t(h->size);
    if (next + 4 <= data.size()) {
      auto following = parseHeader(&data[next]);
      if (following && following->sameStream(stream)) return offset + at;
    }
  }
  return std::nullopt;
}

// Walks every frame header of the audio: frames and samples actually there.
void walkFrames(const FileReader& file, uint64_t begin, uint64_t end, const FrameHeader& stream,
                uint64_t& samples, uint64_t& bytes) {
  constexpr size_t kChunk = 1 << 20;
  uint64_t offset = begin;
  samples = bytes = 0;
  while (offset + 4 <= end) {
    auto data = file.read(offset, size_t(std::min<uint64_t>(kChunk, end - offset)));
    size_t at = 0;
    bool lost = false;
    while (at + 4 <= data.size()) {
      auto h = parseHeader(&data[at]);
      if (!h || !h->sameStream(stream)) {
        lost = true;
        break;
      }
      uint64_t frameEnd = offset + at + uint64_t(h->size);
      if (frameEnd > end) {  // a cut last frame plays what it has
        samples += uint64_t(h->samples) * (end - offset - at) / uint64_t(h->size);
        bytes += end - offset - at;
        return;
      }
      samples += uint64_t(h->samples);
      bytes += uint64_t(h->size);
      at += size_t(h->size);
    }
    if (data.empty()) return;
    offset += at;
    if (lost) {
      auto next = resync(file, offset + 1, end, stream);
      if (!next) return;
      offset = *next;
    }
  }
}

}  // namespace

std::optional<Mp3StreamFacts> readMp3StreamFacts(const std::string& path) {
  FileReader file(path);
  if (file.size() == 0) return std::nullopt;
  AudioRange range = findAudioRange(file);
  auto first = findFirstFrame(file, range);
  if (!first) return std::nullopt;
  auto [start, header] = *first;

  Mp3StreamFacts facts;
  facts.version = header.version;
  facts.sampleRate = header.sampleRate;
  facts.headerBitrate = header.bitrate;
  facts.lyrics3 = range.lyrics3;
  facts.fileSize = file.size();
  facts.audioBytes = range.end - start;
  const double samplesPerSecond = header.sampleRate;

  auto vbrHeader = parseVbrHeader(file.read(start, size_t(header.size)), header);
  if (vbrHeader && vbrHeader->frames > 0) {
    // A file cut inside its first frame has no audio after the header.
    const uint64_t span = range.end - start;
    uint64_t audio = span > uint64_t(header.size) ? span - uint64_t(header.size) : 0;
    double frames = vbrHeader->frames;
    // A file cut short holds fewer frames than its header promises.
    if (vbrHeader->bytes > 0 && audio < vbrHeader->bytes)
      frames = frames * double(audio) / double(vbrHeader->bytes);
    facts.seconds = frames * header.samples / samplesPerSecond;
    facts.vbr = vbrHeader->vbr;
    if (!facts.vbr) {
      auto frames = sampleFrames(file, start + uint64_t(header.size), range.end, header, 1);
      if (!frames.empty()) facts.headerBitrate = frames.front().bitrate;
    }
    uint64_t bytes = vbrHeader->bytes > 0 ? std::min<uint64_t>(vbrHeader->bytes, audio) : audio;
    const double average = facts.seconds > 0 ? double(bytes) * 8 / facts.seconds : 0;
    // A header whose counts give no possible bitrate is damaged: the frames
    // themselves decide then.
    if (average <= kMaxAverageBitrate) {
      facts.averageBitrate = int(average);
      facts.audioBytes = audio;
      return facts;
    }
    facts.seconds = 0;
    facts.vbr = false;
    facts.headerBitrate = header.bitrate;
  }

  // No header: a constant bitrate unless frames at the start, a quarter, the
  // middle or three quarters in differ.
  std::vector<FrameHeader> sampled = sampleFrames(file, start, range.end, header, 32);
  for (uint64_t quarter = 1; quarter <= 3; ++quarter) {
    uint64_t at = start + (range.end - start) * quarter / 4;
    if (auto synced = resync(file, at, range.end, header)) {
      auto more = sampleFrames(file, *synced, range.end, header, 8);
      sampled.insert(sampled.end(), more.begin(), more.end());
    }
  }
  bool constant = true;
  uint64_t sampledBytes = 0;
  for (const FrameHeader& frame : sampled) {
    constant = constant && frame.bitrate == header.bitrate;
    sampledBytes += uint64_t(frame.size);
  }
  if (constant) {
    // Frames of one bit rate differ only by their padding byte: the sampled
    // frames give the average frame size.
    double frameBytes =
        sampled.empty() ? header.size : double(sampledBytes) / double(sampled.size());
    facts.seconds = double(facts.audioBytes) / frameBytes * header.samples / samplesPerSecond;
    facts.averageBitrate = header.bitrate;
    return facts;
  }
  uint64_t samples = 0, bytes = 0;
  walkFrames(file, start, range.end, header, samples, bytes);
  facts.vbr = true;
  facts.seconds = double(samples) / samplesPerSecond;
  facts.averageBitrate = facts.seconds > 0 ? int(double(bytes) * 8 / facts.seconds) : 0;
  return facts;
}

}  // namespace orin::musicmgr
