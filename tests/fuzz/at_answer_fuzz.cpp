// A phone's answer arriving in reads of any size: the collector ends on a
// result or keeps waiting, never holds more than its cap, and the cleaned
// value is never longer than what came in.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "orin/connlib/at_protocol.h"

using orin::connlib::AnswerCollector;
using orin::connlib::AtResult;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const size_t chunk = orin::fuzz::takeByte(data) % 64 + 1;
  const bool stripFraming = orin::fuzz::takeByte(data) & 1;
  AnswerCollector collector("AT+GMM");
  std::optional<AtResult> result;
  for (size_t at = 0; at < data.size() && !result; at += chunk)
    result = collector.add(data.substr(at, chunk));
  FUZZ_CHECK(collector.answer().size() <= AnswerCollector::kMaxAnswer + chunk);
  FUZZ_CHECK(collector.answer().size() <= data.size());

  const auto cleaned = orin::connlib::cleanAnswer(data, "AT+GMM", stripFraming);
  if (cleaned) FUZZ_CHECK(cleaned->size() <= data.size());
  FUZZ_CHECK(cleaned.has_value() == orin::connlib::endsWithFinalOk(data));
  orin::connlib::parseErrorNumber(data);
  return 0;
}
