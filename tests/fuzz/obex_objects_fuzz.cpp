// The objects a phone sends: folder listings, capability objects and the
// bulk media index. Whatever parses writes back and parses to the same
// content.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "obex_objects.h"

using namespace orin::obex;

namespace {

// Compares names and folder flags, and compares sizes for files only.
bool sameListing(const std::vector<ListingEntry>& a, const std::vector<ListingEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    // A folder's size means nothing and is not written back.
    if (a[i].name != b[i].name || a[i].folder != b[i].folder ||
        (!a[i].folder && a[i].size != b[i].size))
      return false;
  return true;
}

// Every index field must survive the round trip unchanged.
bool sameIndex(const std::vector<IndexEntry>& a, const std::vector<IndexEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].memory != b[i].memory || a[i].path != b[i].path || a[i].size != b[i].size ||
        a[i].durationMs != b[i].durationMs || a[i].title != b[i].title ||
        a[i].artist != b[i].artist || a[i].album != b[i].album || a[i].genre != b[i].genre)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view steer(reinterpret_cast<const char*>(bytes), size);
  // The first byte chooses the parser; for example 0x05 gives 2, which selects the media index.
  // The remaining bytes are the object text.
  const unsigned kind = orin::fuzz::takeByte(steer) % 3;
  const std::string text(steer);
  if (kind == 0) {
    if (const auto listing = parseFolderListing(text)) {
      const auto again = parseFolderListing(writeFolderListing(*listing, false));
      FUZZ_CHECK(again && sameListing(*listing, *again));
      // Called only so the fuzzer exercises it on each listing that parses; its result is ignored.
      capabilityFromListing(*listing);
    }
  } else if (kind == 1) {
    if (const auto capability = parseCapability(text)) {
      const auto again = parseCapability(writeCapability(*capability));
      // For a capability object, the round trip is checked on the memory count, playlistMax and
      // mediaIndex only.
      FUZZ_CHECK(again && again->memories.size() == capability->memories.size());
      FUZZ_CHECK(again->playlistMax == capability->playlistMax &&
                 again->mediaIndex == capability->mediaIndex);
    }
  } else {
    if (const auto index = parseMediaIndex(text)) {
      const auto again = parseMediaIndex(writeMediaIndex(*index));
      FUZZ_CHECK(again && sameIndex(*index, *again));
    }
  }
  return 0;
}
