// Names and paths the phone hands out: a path accepted as safe, joined to a
// folder, always lies inside that folder.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "phone_names.h"

using namespace orin::ferrylink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view steer(reinterpret_cast<const char*>(bytes), size);
  const bool rooted = orin::fuzz::takeByte(steer) & 1;
  const std::string name(steer);
  const std::filesystem::path mirror = "/home/user/mirror";
  if (safeComponent(name)) {
    FUZZ_CHECK(name.size() <= kMaxComponentBytes);
    FUZZ_CHECK(inside(mirror, mirror / name).has_value());
  }
  if (const auto relative = safeRelativePath(name, rooted)) {
    FUZZ_CHECK(!relative->is_absolute());
    FUZZ_CHECK(inside(mirror, normalPath((mirror / *relative).string())).has_value());
  }
  return 0;
}
