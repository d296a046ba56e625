// OBEX packets from a phone (client side) or a PC (the phone's side): a
// packet that decodes encodes back to the same bytes, its size field is
// what it claims, and text headers decode to valid UTF-8 or are refused.
#include <cstdint>

#include "fuzz_check.h"
#include "obex_codec.h"

using namespace orin::obex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view steer(reinterpret_cast<const char*>(bytes), size);
  const Prefix prefix = static_cast<Prefix>(orin::fuzz::takeByte(steer) % 3);
  const uint8_t* data = bytes + (size - steer.size());
  const size_t length = steer.size();

  if (const auto announced = announcedSize(data, length)) FUZZ_CHECK(*announced <= 0xFFFF);
  const auto packet = decode(data, length, prefix);
  if (!packet) return 0;
  const Bytes again = encode(*packet);
  FUZZ_CHECK(again.size() == encodedSize(*packet));
  FUZZ_CHECK(again.size() == length);
  FUZZ_CHECK(std::equal(again.begin(), again.end(), data));
  for (const Header& header : packet->headers) {
    if ((header.id & 0xC0) != 0x00) continue;  // only the UTF-16 kind
    if (const auto text = header.asText())
      FUZZ_CHECK(utf8ToUtf16be(*text).size() <= header.data.size() + 2);
  }
  return 0;
}
