// Records from other processes on a window socket: a record is accepted
// only when it is one of ours, never announces more copy data than the
// cap, and encodes back to the same bytes.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "window_wire.h"

using namespace orin::platform::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < kRequestSize) return 0;
  std::array<unsigned char, kRequestSize> record{};
  std::memcpy(record.data(), bytes, kRequestSize);
  size_t dataSize = 0;
  const auto request = decodeRequest(record, &dataSize);
  if (!request) return 0;
  FUZZ_CHECK(dataSize <= orin::platform::kMaxCopyDataSize);
  WireRequest copy = *request;
  copy.message.data.resize(dataSize);
  const auto encoded = encodeRequest(copy);
  size_t again = 0;
  const auto decoded = decodeRequest(encoded, &again);
  FUZZ_CHECK(decoded && again == dataSize);
  FUZZ_CHECK(decoded->message.message == request->message.message);
  FUZZ_CHECK(decoded->message.wParam == request->message.wParam);
  FUZZ_CHECK(decoded->message.lParam == request->message.lParam);
  FUZZ_CHECK(decoded->awaitsReply == request->awaitsReply);

  std::array<unsigned char, kReplySize> reply{};
  std::memcpy(reply.data(), bytes + size - kReplySize, kReplySize);
  FUZZ_CHECK(encodeReply(decodeReply(reply)) == reply);
  return 0;
}
