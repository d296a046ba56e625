// The audio facts of any file named .mp3: facts that are found are
// plausible (a real MPEG version and sample rate, a finite, non-negative
// play time, audio that fits in the file), whatever the frames claim.
#include <cmath>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_file.h"
#include "mp3_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string path = orin::fuzz::writeScratch("song.mp3", bytes, size);
  const auto facts = orin::musicmgr::readMp3StreamFacts(path);
  if (!facts) return 0;
  FUZZ_CHECK(facts->version == 1 || facts->version == 2 || facts->version == 25);
  FUZZ_CHECK(facts->sampleRate >= 8000 && facts->sampleRate <= 48000);
  FUZZ_CHECK(facts->headerBitrate > 0 && facts->headerBitrate <= 448000);
  FUZZ_CHECK(facts->averageBitrate >= 0);
  FUZZ_CHECK(std::isfinite(facts->seconds) && facts->seconds >= 0);
  FUZZ_CHECK(facts->fileSize == size);
  FUZZ_CHECK(facts->audioBytes <= facts->fileSize);
  return 0;
}
