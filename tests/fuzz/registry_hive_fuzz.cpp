// Hive files as another program (or a damaged disk) may leave them: a hive
// that parses is written back in a form that parses to the same hive, and
// one that does not parse names a line of the text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "registry_hive.h"

using namespace orin::platform::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
  RegKey root;
  const ParseResult parsed = parseHive(text, kRoot, root);
  if (!parsed.ok) {
    FUZZ_CHECK(parsed.line >= 0);  // 0: the text ended before the header line
    FUZZ_CHECK(parsed.line <= std::count(text.begin(), text.end(), '\n') + 1);
    return 0;
  }
  const std::string written = serializeHive(root, kRoot);
  RegKey again;
  FUZZ_CHECK(parseHive(written, kRoot, again).ok);
  FUZZ_CHECK(serializeHive(again, kRoot) == written);
  return 0;
}
