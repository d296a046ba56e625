#pragma once
// Filling the fixed text fields of a ConnCommData record.
#include <cstddef>
#include <string_view>

namespace orin::connlib {

// Copies the text into a record field of `size` bytes, cut at a character
// boundary so that the terminator fits; the rest of the field is zeroed.
void copyFieldImpl(char* field, size_t size, std::string_view text);

template <size_t N>
void copyField(char (&field)[N], std::string_view text) {
  copyFieldImpl(field, N, text);
}

}  // namespace orin::connlib
