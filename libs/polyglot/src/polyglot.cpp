/*
 * Reads gettext .mo catalogues into a name-to-text map and serves texts from it, with the
 * program's own table as fallback. The constructor tries each wanted language, then "en", and
 * keeps the first catalogue that both reads and parses. CatalogueReader checks the magic number in
 * either byte order and walks the originals and translations tables in step.
 */
#include "Polyglot.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
// gettext joins msgctxt and msgid with this byte; the part before it becomes the entry's name.
constexpr char kContextSeparator = '\x04';

uint32_t swapBytes(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

class CatalogueReader {
 public:
  explicit CatalogueReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::unordered_map<std::string, std::string>> entries() {
    auto magic = word(0);
    // The magic is read before swapped_ is set, so a file written in the other byte order shows
    // kMagicSwapped and turns on swapping for every later word.
    if (!magic || (*magic != kMagic && *magic != kMagicSwapped)) return std::nullopt;
    swapped_ = *magic == kMagicSwapped;
    // The header holds the entry count at byte 8 and the offsets of the two string tables at bytes
    // 12 and 16.
    auto count = word(8), originals = word(12), translations = word(16);
    if (!count || !originals || !translations) return std::nullopt;
    std::unordered_map<std::string, std::string> result;
    for (uint32_t i = 0; i < *count; ++i) {
      auto original = text(*originals, i);
      auto translation = text(*translations, i);
      // Any string lying outside the bytes rejects the whole catalogue, so the constructor moves
      // on to the next language.
      if (!original || !translation) return std::nullopt;
      if (original->empty()) continue;  // the catalogue's header entry
      // A plural entry holds its forms one after another; the first counts.
      std::string value(translation->substr(0, translation->find('\0')));
      const size_t separator = original->find(kContextSeparator);
      std::string name(separator == std::string_view::npos
                           ? original->substr(0, original->find('\0'))
                           : original->substr(0, separator));
      // emplace keeps the first entry when two entries share a name.
      result.emplace(std::move(name), std::move(value));
    }
    return result;
  }

 private:
  std::optional<uint32_t> word(uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    // Assembles a little-endian word. The top byte is widened to uint32_t first, so the shift by
    // 24 stays unsigned.
    uint32_t value = static_cast<unsigned char>(bytes_[offset]) |
                     static_cast<unsigned char>(bytes_[offset + 1]) << 8 |
                     static_cast<unsigned char>(bytes_[offset + 2]) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(bytes_[offset + 3])) << 24;
    return swapped_ ? swapBytes(value) : value;
  }

  // The i-th string of the table at tableOffset (length, offset pairs).
  std::optional<std::string_view> text(uint32_t tableOffset, uint32_t i) const {
    // Each table slot is 8 bytes: entry 2 of a table at 28 has its length at 44 and its offset at
    // 48. 64-bit sums keep large offsets from wrapping.
    const uint64_t entry = tableOffset + uint64_t{i} * 8;
    auto length = word(entry), offset = word(entry + 4);
    if (!length || !offset || uint64_t{*offset} + *length > bytes_.size()) return std::nullopt;
    return bytes_.substr(*offset, *length);
  }

  std::string_view bytes_;
  bool swapped_ = false;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "de_AT.UTF-8@euro" → "de_AT", "de".
void addLocaleCandidates(const std::string& locale, std::vector<std::string>& out) {
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty()) return;
  out.push_back(name);
  const size_t territory = name.find('_');
  if (territory != std::string::npos) out.push_back(name.substr(0, territory));
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

std::optional<std::unordered_map<std::string, std::string>> parseMessageCatalogue(
    std::string_view bytes) {
  return CatalogueReader(bytes).entries();
}

std::vector<std::string> CPolyglot::wantedLanguages() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = environment(name);
    if (!locale.empty()) break;
  }
  std::vector<std::string> languages;
  // A "C"-style locale means untranslated, and then LANGUAGE is not consulted either.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
    return languages;
  std::string list = environment("LANGUAGE");
  size_t start = 0;
  // Empty items, as in "fr::de", add nothing. LANGUAGE="fr:de_AT" with LANG=pt_BR.UTF-8 gives fr,
  // de_AT, de, pt_BR, pt.
  while (start <= list.size() && !list.empty()) {
    const size_t end = list.find(':', start);
    addLocaleCandidates(list.substr(start, end - start), languages);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  addLocaleCandidates(locale, languages);
  return languages;
}

CPolyglot::CPolyglot(const std::filesystem::path& catalogueDir, const std::string& domain) {
  std::vector<std::string> languages = wantedLanguages();
  // English is the last resort, so its catalogue is still tried when no wanted one exists. With
  // none at all, language_ stays "" and texts_ stays empty.
  languages.push_back("en");
  for (const auto& language : languages) {
    auto bytes = readWholeFile(catalogueDir / language / "LC_MESSAGES" / (domain + ".mo"));
    if (!bytes) continue;
    auto entries = parseMessageCatalogue(*bytes);
    if (!entries) continue;  // a damaged catalogue is passed over
    language_ = language;
    texts_ = std::move(*entries);
    return;
  }
}

std::string CPolyglot::GetString(std::string_view name, int fallbackId,
                                 const PolyglotStringTable& module) const {
  auto found = texts_.find(std::string(name));
  // An empty translation counts as missing, so the module's text is used instead.
  if (found != texts_.end() && !found->second.empty()) return found->second;
  auto fallback = module.find(fallbackId);
  return fallback != module.end() ? std::string(fallback->second) : std::string();
}
