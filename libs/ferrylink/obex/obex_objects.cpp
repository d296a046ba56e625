/*
 * Writes and reads three text objects: the XML folder listing, the XML capability object and a
 * tab-separated media index. Small string scanners stand in for an XML parser: parseTag and
 * attribute read single element tags, childText finds the first matching element text, and
 * xmlUnescape and xmlEscape convert entities. Media index fields escape backslash, tab and
 * newline, so each entry stays one line of eight fields. Each parser gives nullopt at the first
 * bad number, entity or structure instead of a partial result.
 */
#include "obex_objects.h"

#include "obex_codec.h"

#include <charconv>

namespace orin::obex {

namespace {

// The whole string must be digits of a value that fits in 64 bits; a sign, a space, trailing text
// or overflow fails.
bool parseU64(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Decodes the five predefined entities and numeric references; nullopt on
// an unknown or unterminated one.
std::optional<std::string> xmlUnescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // XML has no NUL character, written or as a reference (&#0; below).
    if (text[i] == '\0') return std::nullopt;
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t end = text.find(';', i);
    // The ';' must lie within 10 characters of '&', which bounds the entity; e.g. "&amp;" has end
    // − i = 4.
    if (end == std::string::npos || end - i > 10) return std::nullopt;
    std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      uint64_t cp = 0;
      bool hex = entity[1] == 'x';
      auto first = entity.data() + (hex ? 2 : 1);
      // "#65" and "#x41" both give 'A'; zero, values above 0x10FFFF and trailing characters are
      // refused.
      auto [p, ec] = std::from_chars(first, entity.data() + entity.size(), cp, hex ? 16 : 10);
      if (ec != std::errc() || p != entity.data() + entity.size() || cp == 0 || cp > 0x10FFFF)
        return std::nullopt;
      appendUtf8(out, cp);
    } else {
      return std::nullopt;
    }
    // The loop's ++i then moves past the ';'.
    i = end;
  }
  return out;
}

struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Reads the attributes of an element tag "<name a="v" b='w'/>" (without
// the angle brackets). nullopt when malformed.
std::optional<Element> parseTag(const std::string& tag) {
  // The name runs up to the first space or '/'. Each attribute needs a quote right after '=', and
  // its value runs up to the same quote and is unescaped. Example: file name="a&amp;b" size="3"/
  // gives name "file" with ("name","a&b") and ("size","3").
  Element element;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < tag.size() && isspace(static_cast<unsigned char>(tag[i]))) ++i;
  };
  while (i < tag.size() && !isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '/') ++i;
  element.name = tag.substr(0, i);
  for (;;) {
    skipSpace();
    // A '/' where an attribute would start ends the tag, as in a self-closing element.
    if (i >= tag.size() || tag[i] == '/') break;
    size_t eq = tag.find('=', i);
    if (eq == std::string::npos || eq + 1 >= tag.size()) return std::nullopt;
    std::string key = tag.substr(i, eq - i);
    while (!key.empty() && isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    char quote = tag[eq + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    size_t close = tag.find(quote, eq + 2);
    if (close == std::string::npos) return std::nullopt;
    auto value = xmlUnescape(tag.substr(eq + 2, close - eq - 2));
    if (!value) return std::nullopt;
    element.attributes.emplace_back(key, *value);
    i = close + 1;
  }
  return element;
}

// The first attribute with that key wins.
const std::string* attribute(const Element& element, const std::string& name) {
  for (const auto& [key, value] : element.attributes)
    if (key == name) return &value;
  return nullptr;
}

// The text of the first <name>text</name> in `xml`, unescaped.
std::optional<std::string> childText(const std::string& xml, const std::string& name) {
  // Only the bare opening tag matches, with no attributes or spaces, and it pairs with the first
  // closing tag after it, so nested elements of the same name are not tracked.
  size_t open = xml.find("<" + name + ">");
  if (open == std::string::npos) return std::nullopt;
  size_t start = open + name.size() + 2;
  size_t close = xml.find("</" + name + ">", start);
  if (close == std::string::npos) return std::nullopt;
  return xmlUnescape(xml.substr(start, close - start));
}

// Backslash is escaped too, so unescapeField can tell an escaped tab (\t) from a literal backslash
// followed by t (\\t).
std::string escapeField(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// A trailing lone backslash, or any escape other than \\, \t and \n, fails.
std::optional<std::string> unescapeField(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace

// Bytes below 0x20 become numeric references, e.g. a tab becomes &#9;. Bytes from 0x80 up, as in
// UTF-8 text, pass through unchanged.
std::string xmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Entries keep the given order; files get a size attribute, folders none, and hasParent puts a
// parent-folder element first.
std::string writeFolderListing(const std::vector<ListingEntry>& entries, bool hasParent) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
      "<folder-listing version=\"1.0\">\n";
  if (hasParent) xml += "  <parent-folder/>\n";
  for (const ListingEntry& e : entries) {
    if (e.folder) {
      xml += "  <folder name=\"" + xmlEscape(e.name) + "\"/>\n";
    } else {
      xml +=
          "  <file name=\"" + xmlEscape(e.name) + "\" size=\"" + std::to_string(e.size) + "\"/>\n";
    }
  }
  xml += "</folder-listing>\n";
  return xml;
}

// Scans every '<…>' span but parses only tags that begin with "file", "folder " or "folder/",
// which leaves out folder-listing, parent-folder and closing tags. A missing name, or a size that
// is not a plain number, fails the whole listing; a missing size keeps ListingEntry's default.
std::optional<std::vector<ListingEntry>> parseFolderListing(const std::string& xml) {
  if (xml.find("<folder-listing") == std::string::npos) return std::nullopt;
  std::vector<ListingEntry> entries;
  for (size_t pos = 0; (pos = xml.find('<', pos)) != std::string::npos;) {
    size_t close = xml.find('>', pos);
    if (close == std::string::npos) return std::nullopt;
    std::string tag = xml.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    if (tag.rfind("file", 0) != 0 && tag.rfind("folder ", 0) != 0 && tag.rfind("folder/", 0) != 0)
      continue;
    auto element = parseTag(tag);
    if (!element) return std::nullopt;
    // Tags that only begin with "file", such as "filename", are dropped here after parsing.
    if (element->name != "file" && element->name != "folder") continue;
    const std::string* name = attribute(*element, "name");
    if (!name) return std::nullopt;
    ListingEntry entry;
    entry.name = *name;
    entry.folder = element->name == "folder";
    if (const std::string* size = attribute(*element, "size")) {
      if (!parseU64(*size, entry.size)) return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Each memory becomes one Memory line with Total and Free. The media-index element is written only
// when mediaIndex is set, and parseCapability reads it back through the first Type element.
std::string writeCapability(const Capability& c) {
  std::string xml = "<?xml version=\"1.0\"?>\n<Capability Version=\"1.0\">\n<General>\n";
  xml += "<Manufacturer>" + xmlEscape(c.manufacturer) + "</Manufacturer>\n";
  xml += "<Model>" + xmlEscape(c.model) + "</Model>\n</General>\n";
  for (const MemoryInfo& m : c.memories) {
    xml += "<Memory><MemType>" + xmlEscape(m.type) + "</MemType><Name>" + xmlEscape(m.name) +
           "</Name><Location>" + xmlEscape(m.location) + "</Location><Total>" +
           std::to_string(m.total) + "</Total><Free>" + std::to_string(m.free) +
           "</Free></Memory>\n";
  }
  xml += "<Playlists><Max>" + std::to_string(c.playlistMax) + "</Max></Playlists>\n";
  if (c.mediaIndex)
    xml += "<MediaIndex><Type>" + std::string(kTypeMediaIndex) + "</Type></MediaIndex>\n";
  xml += "</Capability>\n";
  return xml;
}

namespace {

// Input made only of whitespace gives an empty string.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool parseSize(const std::optional<std::string>& text, uint64_t& value) {
  return text && parseU64(trimmed(*text), value);
}

// Total and Free as this suite's phones give them, or Free and Used as
// standard capability objects do. False when neither is there or a number
// is bad.
bool parseMemorySizes(const std::string& block, MemoryInfo& m) {
  // Free is required. When Total is present it is used as given; otherwise Total is Free + Used,
  // e.g. Free 300 and Used 700 give 1000. A sum past UINT64_MAX fails.
  if (!parseSize(childText(block, "Free"), m.free)) return false;
  if (auto total = childText(block, "Total")) return parseSize(total, m.total);
  uint64_t used = 0;
  if (!parseSize(childText(block, "Used"), used) || used > UINT64_MAX - m.free) return false;
  m.total = m.free + used;
  return true;
}

}  // namespace

// Builds a capability with one memory from a root listing. Its location is "/" unless the root
// holds a folder named kSongFolder, and then it is "/" followed by that name.
Capability capabilityFromListing(const std::vector<ListingEntry>& root) {
  Capability c;
  MemoryInfo memory;
  memory.type = "DEV";
  memory.location = "/";
  for (const ListingEntry& e : root)
    if (e.folder && e.name == kSongFolder) memory.location = std::string("/") + kSongFolder;
  c.memories.push_back(memory);
  return c;
}

// Model is the only required element. Each Memory block needs MemType and valid sizes; Location
// defaults to "/" and Name to empty.
std::optional<Capability> parseCapability(const std::string& xml) {
  Capability c;
  auto model = childText(xml, "Model");
  if (!model) return std::nullopt;
  c.model = *model;
  c.manufacturer = childText(xml, "Manufacturer").value_or("");
  for (size_t pos = 0; (pos = xml.find("<Memory>", pos)) != std::string::npos;) {
    size_t end = xml.find("</Memory>", pos);
    if (end == std::string::npos) return std::nullopt;
    std::string block = xml.substr(pos, end - pos);
    // Moving to the closing tag makes the next search start after this block.
    pos = end;
    MemoryInfo m;
    auto type = childText(block, "MemType");
    if (!type || !parseMemorySizes(block, m)) return std::nullopt;
    m.type = trimmed(*type);
    m.location = trimmed(childText(block, "Location").value_or("/"));
    m.name = childText(block, "Name").value_or("");
    c.memories.push_back(std::move(m));
  }
  // The first Max element anywhere is the playlist limit, capped at 100000 so it fits int32_t.
  if (auto max = childText(xml, "Max")) {
    uint64_t value = 0;
    if (!parseU64(*max, value) || value > 100000) return std::nullopt;
    c.playlistMax = static_cast<int32_t>(value);
  }
  // mediaIndex is true only when the first Type element's text equals kTypeMediaIndex exactly.
  c.mediaIndex = childText(xml, "Type").value_or("") == kTypeMediaIndex;
  return c;
}

// One line per entry: memory, path, size, duration, title, artist, album and genre, separated by
// tabs. The text fields are escaped, so none holds a raw tab or newline.
std::string writeMediaIndex(const std::vector<IndexEntry>& entries) {
  std::string text;
  for (const IndexEntry& e : entries) {
    text += std::to_string(e.memory) + '\t' + escapeField(e.path) + '\t' + std::to_string(e.size) +
            '\t' + std::to_string(e.durationMs) + '\t' + escapeField(e.title) + '\t' +
            escapeField(e.artist) + '\t' + escapeField(e.album) + '\t' + escapeField(e.genre) +
            '\n';
  }
  return text;
}

// Every line, the last one too, must end in '\n'; empty input gives no entries.
std::optional<std::vector<IndexEntry>> parseMediaIndex(const std::string& text) {
  std::vector<IndexEntry> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return std::nullopt;
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> fields;
    // Splits at every tab, so "a\t\tb" gives three fields with an empty one in the middle.
    for (size_t start = 0;;) {
      size_t tab = line.find('\t', start);
      fields.push_back(
          line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 8) return std::nullopt;
    IndexEntry e;
    uint64_t memory = 0, duration = 0;
    // Memory is limited to 0–15 and duration to 32 bits before the narrowing casts below.
    if (!parseU64(fields[0], memory) || memory > 15 || !parseU64(fields[2], e.size) ||
        !parseU64(fields[3], duration) || duration > UINT32_MAX)
      return std::nullopt;
    e.memory = static_cast<int32_t>(memory);
    e.durationMs = static_cast<uint32_t>(duration);
    std::optional<std::string> parts[5] = {unescapeField(fields[1]), unescapeField(fields[4]),
                                           unescapeField(fields[5]), unescapeField(fields[6]),
                                           unescapeField(fields[7])};
    for (const auto& p : parts)
      if (!p) return std::nullopt;
    e.path = *parts[0];
    e.title = *parts[1];
    e.artist = *parts[2];
    e.album = *parts[3];
    e.genre = *parts[4];
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace orin::obex
