// The audio facts of every kind of MP3 against what decoding the file gives.
#include <cmath>

#include "audio_facts.h"
#include "mp3_corpus.h"
#include "mp3_stream.h"
#include "test_home.h"

using namespace orin::test;
using orin::musicmgr::readAudioFacts;
using orin::musicmgr::readMp3StreamFacts;

namespace {

// One MP3 layout and whether readMp3StreamFacts must call it VBR.
struct Kind {
  const char* name;
  Mp3Spec spec;
  bool vbr;
};

// Four different rates, cycled frame by frame, make the stream vary from its very first frames.
const std::vector<int> kVaried{128, 320, 64, 192};
const Kind kKinds[] = {
    {"MPEG-1 CBR", {MpegVersion::Mpeg1, 44100, false, {128}, 12}, false},
    {"MPEG-2 CBR", {MpegVersion::Mpeg2, 22050, false, {64}, 12}, false},
    {"MPEG-2.5 CBR mono", {MpegVersion::Mpeg25, 11025, true, {32}, 12}, false},
    {"MPEG-1 VBR Xing", {MpegVersion::Mpeg1, 44100, false, kVaried, 12, VbrHeaderKind::Xing}, true},
    {"MPEG-2 VBR Xing",
     {MpegVersion::Mpeg2, 24000, false, {32, 160, 64}, 12, VbrHeaderKind::Xing},
     true},
    {"MPEG-2.5 VBR Xing mono",
     {MpegVersion::Mpeg25, 12000, true, {8, 64, 32}, 12, VbrHeaderKind::Xing},
     true},
    {"MPEG-1 VBR VBRI",
     {MpegVersion::Mpeg1, 48000, false, {128, 320, 64}, 12, VbrHeaderKind::Vbri},
     true},
    {"MPEG-1 CBR Info", {MpegVersion::Mpeg1, 44100, false, {192}, 12, VbrHeaderKind::Info}, false},
    {"MPEG-1 VBR no header", {MpegVersion::Mpeg1, 44100, false, kVaried, 12}, true},
    // A steady stretch of 40 frames in every 120: the start alone looks constant.
    {"MPEG-1 VBR no header, steady start",
     {MpegVersion::Mpeg1, 32000, false,
      [] {
        // Forty frames at 32 kbit/s, then forty 128/256 pairs. writeMp3 repeats these 120 rates
        // over the whole file.
        std::vector<int> rates(40, 32);
        for (int i = 0; i < 40; ++i) rates.insert(rates.end(), {128, 256});
        return rates;
      }(),
      12},
     true},
    {"MPEG-2 VBR no header", {MpegVersion::Mpeg2, 16000, false, {8, 160, 48}, 12}, true},
    {"truncated CBR",
     {MpegVersion::Mpeg1, 44100, false, {128}, 12, VbrHeaderKind::None, 0, false, false, 100000},
     false},
    {"truncated VBR Xing",
     {MpegVersion::Mpeg1, 44100, false, kVaried, 12, VbrHeaderKind::Xing, 0, false, false, 150000},
     true},
    {"large ID3v2 tag",
     {MpegVersion::Mpeg1, 44100, false, {128}, 12, VbrHeaderKind::None, 700000},
     false},
    {"APE and ID3v1 tags",
     {MpegVersion::Mpeg1, 44100, false, {32}, 12, VbrHeaderKind::None, 0, true, true},
     false},
};

class AudioFactsTest : public HomeTest {};

TEST_F(AudioFactsTest, LengthAndBitrateMatchTheDecodedAudio) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::string path = home().file("song.mp3");
    // Every kind overwrites the same song.mp3.
    Mp3Made made = writeMp3(path, kind.spec);
    double decoded = decodedSeconds(path);
    // decodedSeconds returns -1 when mpg123 cannot read the file, so this also catches a failed
    // decode.
    ASSERT_GT(decoded, 1);
    auto stream = readMp3StreamFacts(path);
    ASSERT_TRUE(stream);
    // The stream reader must match the decoder within 0.1 s, while readAudioFacts below is allowed
    // 1 s.
    EXPECT_NEAR(stream->seconds, decoded, 0.1);
    EXPECT_EQ(stream->vbr, kind.vbr);

    auto facts = readAudioFacts(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, int64_t(made.fileSize));
    EXPECT_NEAR(facts->lengthSeconds, decoded, 1.0);
    if (kind.vbr) {
      // The average over the audio actually there.
      int expectedKbps = int(double(stream->audioBytes) * 8 / decoded / 1000);
      int shown = std::atoi(facts->bitrate.c_str());
      EXPECT_NEAR(shown, expectedKbps, 3);
      EXPECT_NE(facts->bitrate.find("(VBR)"), std::string::npos) << facts->bitrate;
    } else {
      // A constant stream shows the one header rate, for example "128 kbit/s".
      EXPECT_EQ(facts->bitrate, std::to_string(kind.spec.bitrates.front()) + " kbit/s");
    }
  }
}

TEST_F(AudioFactsTest, FilesWithoutAudioHaveNoFacts) {
  // An empty file, plain text and a run of 0xFF bytes with no usable frame; a file that does not
  // exist is checked too.
  writeFile(home().file("empty.mp3"), "");
  writeFile(home().file("text.mp3"), std::string(20000, 'a'));
  writeFile(home().file("sync.mp3"), std::string(20000, '\xff'));
  for (const char* name : {"empty.mp3", "text.mp3", "sync.mp3", "missing.mp3"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readMp3StreamFacts(home().file(name)));
  }
}

TEST_F(AudioFactsTest, AVbrHeaderWithImpossibleCountsIsNotBelieved) {
  // A Xing header in a file cut inside its first frame, whose counts would
  // give an average bitrate beyond any MPEG stream (found by fuzzing).
  const unsigned char song[] = {0xff, 0xe2, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0,
                                0xe0, 0x29, 0x00, 0x08, 'X',  'i',  'n',  'g'};
  std::string bytes(reinterpret_cast<const char*>(song), sizeof song);
  bytes += std::string(43, '\xb9') + "XXXXX" + std::string(3, '\xb9') +
           std::string("\0\x0e\x0e\xe0\xe0\xe0", 6);
  writeFile(home().file("xing.mp3"), bytes);
  const auto facts = readMp3StreamFacts(home().file("xing.mp3"));
  // Rejecting the file is allowed. If facts do come back, they must stay within the file size and
  // give a finite, bounded bitrate.
  if (!facts) return;
  EXPECT_LE(facts->audioBytes, bytes.size());
  EXPECT_GE(facts->averageBitrate, 0);
  EXPECT_LE(facts->averageBitrate, 640000);
  EXPECT_TRUE(std::isfinite(facts->seconds));
}

TEST(BitrateText, AverageWhenVariableElseHeader) {
  // A zero average shows the header rate. A nonzero average is cut to whole kbit/s, so 175999
  // gives 175, marked VBR.
  EXPECT_EQ(orin::musicmgr::bitrateText(128000, 0), "128 kbit/s");
  EXPECT_EQ(orin::musicmgr::bitrateText(128000, 175999), "175 kbit/s (VBR)");
}

}  // namespace
