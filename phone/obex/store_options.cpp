/*
 * Parses the file store's command-line options. `isStoreOption` recognises their names;
 * `applyStoreOption` stores text values as given and parses the rest as unsigned decimal numbers.
 * Any name that is none of the text options is treated as a number option, and any unmatched name
 * that reaches the end sets the external capacity. Callers must therefore check `isStoreOption`
 * first.
 */
#include "store_options.h"

#include <charconv>

namespace orin::phone {

const char* const kStoreUsage =
    "file store: --store DIR [--external NAME] [--external-dir DIR] [--code NNNN]\n"
    "            [--playlists MAX] [--capacity BYTES] [--external-capacity BYTES]\n";

namespace {

bool parseNumber(const std::string& text, uint64_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12k" leaves characters unparsed, "-1" does not parse as
  // unsigned, and a value too large for uint64_t fails as out of range.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool isStoreOption(const std::string& arg) {
  return arg == "--store" || arg == "--external" || arg == "--external-dir" || arg == "--code" ||
         arg == "--playlists" || arg == "--capacity" || arg == "--external-capacity";
}

bool applyStoreOption(const std::string& arg, const std::string& value, StoreConfig& config,
                      std::string& error) {
  uint64_t number = 0;
  if (arg == "--store") {
    config.dir = value;
  } else if (arg == "--external") {
    config.externalName = value;
  } else if (arg == "--external-dir") {
    config.externalDir = value;
  } else if (arg == "--code") {
    config.code = value;
  } else if (!parseNumber(value, number)) {
    error = arg + " needs a number: " + value;
    return false;
  } else if (arg == "--playlists") {
    // The value is clamped to 100000 before the cast, so 5000000 becomes 100000 and the int cannot
    // overflow.
    config.playlistMax = static_cast<int>(std::min<uint64_t>(number, 100000));
  } else if (arg == "--capacity") {
    config.capacity = number;
  } else {
    // Reached only by --external-capacity, if the caller passed a recognised option.
    config.externalCapacity = number;
  }
  return true;
}

}  // namespace orin::phone
