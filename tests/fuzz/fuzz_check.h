#pragma once
// What a fuzz target asserts: an invariant that does not hold stops the run
// with a message, so libFuzzer keeps the input that broke it as a crash.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)

namespace orin::fuzz {

// Takes the first byte of the input as a small number to steer a target
// (chunk sizes, modes); the rest is the data.
inline unsigned takeByte(std::string_view& data) {
  if (data.empty()) return 0;
  const unsigned byte = static_cast<unsigned char>(data.front());
  data.remove_prefix(1);
  return byte;
}

}  // namespace orin::fuzz
