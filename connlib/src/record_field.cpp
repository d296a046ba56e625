#include "orin/connlib/record_field.h"

#include <algorithm>
#include <cstring>

namespace orin::connlib {

void copyFieldImpl(char* field, size_t size, std::string_view text) {
  size_t length = std::min(text.size(), size - 1);
  // Never leave half of a UTF-8 character at the end.
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, size - length);
}

}  // namespace orin::connlib
