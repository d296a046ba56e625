/*
 * Parses profile text into one Line record per physical line, classed as section header, entry or
 * other, and writes it back by joining each line's stored text with the ending seen on the first
 * line. Lookups go through find(), which locates the first header with a matching name and the run
 * of lines up to the next header; value, keys, removeKey and set (when the section exists) all
 * work inside that run. Edits replace, insert or erase whole Line records, so lines they do not
 * touch keep their original text.
 */
#include "profile_document.h"

#include <algorithm>

#include "orin/platform/ascii_case.h"

namespace orin::platform::detail {

namespace {

// Strips only spaces and tabs from both ends; text made of blanks alone gives an empty view, so
// such a name matches the empty name.
std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Case-insensitive membership test, used so each section or key name is listed once with the
// spelling of its first appearance.
bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return equalsIgnoringAsciiCase(n, name); });
}

}  // namespace

// Needs at least two characters with the same quote at both ends: "a" in quotes gives a, two
// quotes alone give an empty view, while a lone quote or mismatched quotes come back unchanged.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

ProfileDocument ProfileDocument::parse(std::string_view text) {
  ProfileDocument doc;
  // A UTF-8 byte order mark is kept in bom_ and written back by serialize, so it is neither lost
  // nor read as part of the first line.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) {
    doc.bom_ = kBom;
    text.remove_prefix(kBom.size());
  }
  // Only the first line decides the ending: if it ends in CR LF every line is written back with CR
  // LF, otherwise with LF, whatever the later lines used.
  size_t firstNewline = text.find('\n');
  if (firstNewline != std::string_view::npos && firstNewline > 0 && text[firstNewline - 1] == '\r')
    doc.eol_ = "\r\n";

  size_t start = 0;
  // Text that ends in a newline yields no empty last line, because start then equals the size;
  // serialize adds the ending after every line, so a last line that lacked one gains it.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line;
    line.text = std::string(raw);
    std::string_view content = trimmed(raw);
    // A header's name is the trimmed text between '[' and the first ']', or up to the end when
    // there is no ']'; anything after ']' is ignored, so "[ Main ] x" names Main.
    if (!content.empty() && content[0] == '[') {
      line.kind = Line::Kind::Section;
      size_t close = content.find(']');
      line.name = trimmed(content.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (!content.empty() && content[0] != ';') {
      line.kind = Line::Kind::Entry;
      size_t equals = content.find('=');
      line.name = trimmed(content.substr(0, equals));
      if (equals != std::string_view::npos) line.value = trimmed(content.substr(equals + 1));
    }
    // Blank, comment and unknown lines are stored too, so serialize can reproduce them.
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

std::string ProfileDocument::serialize() const {
  std::string out = bom_;
  for (const auto& line : lines_) out += line.text + eol_;
  return out;
}

// The body runs from the line after the first matching header up to, not including, the next
// header of any name, or to the end of the file.
std::optional<ProfileDocument::Range> ProfileDocument::find(std::string_view section) const {
  section = trimmed(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Line::Kind::Section || !equalsIgnoringAsciiCase(lines_[i].name, section))
      continue;
    size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) ++end;
    return Range{i, i + 1, end};
  }
  return std::nullopt;
}

std::vector<std::string> ProfileDocument::sections() const {
  std::vector<std::string> names;
  for (const auto& line : lines_)
    if (line.kind == Line::Kind::Section && !contains(names, line.name)) names.push_back(line.name);
  return names;
}

// Only the first matching section is searched, and a key repeated in it is listed once.
std::optional<std::vector<std::string>> ProfileDocument::keys(std::string_view section) const {
  auto range = find(section);
  if (!range) return std::nullopt;
  std::vector<std::string> names;
  for (size_t i = range->begin; i < range->end; ++i)
    if (lines_[i].kind == Line::Kind::Entry && !contains(names, lines_[i].name))
      names.push_back(lines_[i].name);
  return names;
}

// Returns the stored value of the first matching entry; an entry without '=' gives an empty
// string, which callers can tell apart from nullopt.
std::optional<std::string> ProfileDocument::value(std::string_view section,
                                                  std::string_view key) const {
  key = trimmed(key);
  auto range = find(section);
  if (!range) return std::nullopt;
  for (size_t i = range->begin; i < range->end; ++i)
    if (lines_[i].kind == Line::Kind::Entry && equalsIgnoringAsciiCase(lines_[i].name, key))
      return lines_[i].value;
  return std::nullopt;
}

// The text is built from key and value exactly as passed while name and value are stored trimmed;
// set passes a trimmed key, so the line reads like key=value with the value's own blanks kept.
ProfileDocument::Line ProfileDocument::entryLine(std::string_view key, std::string_view value) {
  Line line;
  line.kind = Line::Kind::Entry;
  line.text = std::string(key) + "=" + std::string(value);
  line.name = trimmed(key);
  line.value = trimmed(value);
  return line;
}

void ProfileDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  section = trimmed(section);
  key = trimmed(key);
  auto range = find(section);
  // A missing section is appended as a new header plus the one entry at the very end of the file,
  // with no blank line added before it.
  if (!range) {
    Line header;
    header.kind = Line::Kind::Section;
    header.text = "[" + std::string(section) + "]";
    header.name = section;
    lines_.push_back(std::move(header));
    lines_.push_back(entryLine(key, value));
    return;
  }
  // insertAt starts right after the header and moves past each entry seen, so a new key lands
  // after the last entry and before trailing blank or comment lines. With [S], a=1, ;note, b=2 and
  // a blank line, it goes after b=2.
  size_t insertAt = range->begin;
  for (size_t i = range->begin; i < range->end; ++i) {
    if (lines_[i].kind != Line::Kind::Entry) continue;
    // Only the first matching entry is replaced, and the rebuilt line loses the original spacing
    // around '='.
    if (equalsIgnoringAsciiCase(lines_[i].name, key)) {
      // The key keeps the spelling it has in the file.
      lines_[i] = entryLine(lines_[i].name, value);
      return;
    }
    insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entryLine(key, value));
}

bool ProfileDocument::removeKey(std::string_view section, std::string_view key) {
  key = trimmed(key);
  auto range = find(section);
  if (!range) return false;
  auto begin = lines_.begin() + static_cast<std::ptrdiff_t>(range->begin);
  auto end = lines_.begin() + static_cast<std::ptrdiff_t>(range->end);
  // remove_if keeps the remaining lines in order and moves every matching entry, duplicates
  // included, to the tail of the section, which erase then drops; comments and blanks stay.
  auto kept = std::remove_if(begin, end, [&](const Line& line) {
    return line.kind == Line::Kind::Entry && equalsIgnoringAsciiCase(line.name, key);
  });
  if (kept == end) return false;
  lines_.erase(kept, end);
  return true;
}

bool ProfileDocument::removeSection(std::string_view section) {
  bool removed = false;
  // find is rerun after each erase because the indexes shift; this removes every section with the
  // name, header and body, and never touches lines before the first header.
  while (auto range = find(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    removed = true;
  }
  return removed;
}

}  // namespace orin::platform::detail
