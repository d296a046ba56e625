/*
 * Reads song metadata with TagLib, either from a file or from an in-memory head of one. It also
 * sizes that head by the ID3 tag and estimates MPEG Layer III durations from a frame header.
 * SongTags keeps tags by mirror path under a mutex, keyed by the path's lexically normal string.
 */
#include "song_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tbytevectorstream.h>

#include <algorithm>

namespace orin::ferrylink {

namespace {

std::optional<SongTag> tagOf(const TagLib::FileRef& ref) {
  if (ref.isNull()) return std::nullopt;
  SongTag tag;
  // to8Bit(true) gives UTF-8. A file without a tag still yields a SongTag with empty fields.
  if (TagLib::Tag* t = ref.tag()) {
    tag.title = t->title().to8Bit(true);
    tag.artist = t->artist().to8Bit(true);
    tag.album = t->album().to8Bit(true);
    tag.genre = t->genre().to8Bit(true);
  }
  if (auto* properties = ref.audioProperties())
    tag.durationMs = static_cast<uint32_t>(std::max(0, properties->lengthInMilliseconds()));
  return tag;
}

}  // namespace

std::optional<SongTag> readTagFromFile(const std::filesystem::path& file) {
  return tagOf(TagLib::FileRef(file.c_str(), true, TagLib::AudioProperties::Fast));
}

std::optional<SongTag> readTagFromHead(const std::vector<uint8_t>& head) {
  TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(head.data()),
                                                     static_cast<unsigned int>(head.size())));
  return tagOf(TagLib::FileRef(&stream, true, TagLib::AudioProperties::Fast));
}

namespace {
constexpr uint64_t kHeadBytesAfterTag = 4096;
}  // namespace

uint64_t id3TagBytes(const std::vector<uint8_t>& start) {
  // For example, bytes 6 to 9 of 0, 0, 2, 1 give (2 << 7) | 1 = 257, plus the 10-byte header makes
  // 267.
  if (start.size() < 10 || start[0] != 'I' || start[1] != 'D' || start[2] != '3') return 0;
  // The size is "synchsafe": four bytes of seven bits each.
  return 10 + ((uint64_t(start[6] & 0x7F) << 21) | (uint64_t(start[7] & 0x7F) << 14) |
               (uint64_t(start[8] & 0x7F) << 7) | (start[9] & 0x7F));
}

uint64_t songHeadBytes(const std::vector<uint8_t>& start) {
  uint64_t tag = id3TagBytes(start);
  if (tag == 0) return kHeadBytesAfterTag;
  // For example, a 267-byte tag asks for 4363 bytes, never more than kMaxSongHeadBytes, and no tag
  // asks for 4096.
  return std::min<uint64_t>(tag + kHeadBytesAfterTag, kMaxSongHeadBytes);
}

uint32_t estimateDurationMs(const std::vector<uint8_t>& head, uint64_t fileSize) {
  size_t pos = static_cast<size_t>(id3TagBytes(head));
  static constexpr int kRatesV1[] = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRatesV2[] = {0,  8,  16, 24,  32,  40,  48,  56,
                                     64, 80, 96, 112, 128, 144, 160, 0};
  static constexpr int kSampleRates[] = {44100, 48000, 32000, 0};
  // Scans from just after the tag for a frame header whose four bytes lie in head. If none is
  // found, the result is 0.
  for (; pos + 4 <= head.size(); ++pos) {
    if (head[pos] != 0xFF || (head[pos + 1] & 0xE0) != 0xE0) continue;
    int version = (head[pos + 1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    int layer = (head[pos + 1] >> 1) & 3;    // 1 = Layer III
    int rateIndex = head[pos + 2] >> 4, sampleIndex = (head[pos + 2] >> 2) & 3;
    // Skips the reserved version, layers other than III and the reserved sample-rate index.
    if (version == 1 || layer != 1 || sampleIndex == 3) continue;
    int kbps = (version == 3 ? kRatesV1 : kRatesV2)[rateIndex];
    // MPEG-2 halves the listed rate and MPEG-2.5 quarters it, so 44100 becomes 22050 or 11025.
    int sampleRate = kSampleRates[sampleIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    // Bitrate indexes 0 and 15 map to 0 and are passed over.
    if (kbps == 0) continue;
    int samplesPerFrame = version == 3 ? 1152 : 576;
    bool mono = (head[pos + 3] >> 6) == 3;
    // The Xing or Info header follows the side information, whose size depends on the version and
    // on mono.
    size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t xing = pos + 4 + sideInfo;
    // Bit 0 of the last flags byte says a frame count follows.
    if (xing + 12 <= head.size() &&
        (std::equal(head.begin() + xing, head.begin() + xing + 4, "Xing") ||
         std::equal(head.begin() + xing, head.begin() + xing + 4, "Info")) &&
        (head[xing + 7] & 1)) {
      uint64_t frames = (uint64_t(head[xing + 8]) << 24) | (uint64_t(head[xing + 9]) << 16) |
                        (uint64_t(head[xing + 10]) << 8) | head[xing + 11];
      // For example, 10000 MPEG-1 frames at 44100 Hz give 10000 * 1152 * 1000 / 44100 = 261224 ms.
      return static_cast<uint32_t>(frames * samplesPerFrame * 1000 / sampleRate);
    }
    uint64_t audio = fileSize > pos ? fileSize - pos : 0;
    // Without a frame count, the bytes from the frame on are divided by the bitrate: 4000000 bytes
    // at 128 kbps give 32000000 / 128 = 250000 ms.
    return static_cast<uint32_t>(std::min<uint64_t>(audio * 8 / kbps, UINT32_MAX));
  }
  return 0;
}

void SongTags::set(const std::filesystem::path& mirrorPath, SongTag tag) {
  std::lock_guard lock(mutex_);
  // Normalizing lets a/./b.mp3 and a/b.mp3 share one entry.
  tags_[mirrorPath.lexically_normal().string()] = std::move(tag);
}

void SongTags::erase(const std::filesystem::path& mirrorPath) {
  std::lock_guard lock(mutex_);
  tags_.erase(mirrorPath.lexically_normal().string());
}

void SongTags::clear() {
  std::lock_guard lock(mutex_);
  tags_.clear();
}

std::optional<SongTag> SongTags::find(const std::filesystem::path& mirrorPath) const {
  std::lock_guard lock(mutex_);
  auto found = tags_.find(mirrorPath.lexically_normal().string());
  if (found == tags_.end()) return std::nullopt;
  return found->second;
}

}  // namespace orin::ferrylink
