/*
 * Reads and writes hive files in a REGEDIT4 text form: a header line, then bracketed key paths
 * below the root name, each followed by quoted string values or dword values. parseHive walks the
 * text line by line, creating keys as section lines name them and storing values into the latest
 * key; on the first bad line it empties the root and reports the line number and a reason.
 * serializeHive writes the tree back depth first in stored order. Names are matched without ASCII
 * case but keep the spelling they were first stored with.
 */
#include "registry_hive.h"

#include <algorithm>
#include <cstdio>

#include "orin/platform/ascii_case.h"

namespace orin::platform::detail {

namespace {

// Bytes below 0x20 and 0x7f; bytes from 0x80 up count as text, so UTF-8 passes through unchanged.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Backslash, quote, newline, carriage return and tab get short escapes; other control bytes become
// \x and two lowercase hex digits, e.g. byte 0x01 becomes \x01, which readQuoted reads back.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(c)) {
          // Four characters plus the terminating zero fit exactly.
          char escape[5];
          snprintf(escape, sizeof escape, "\\x%02x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Reads a quoted string starting at text[pos] == '"'; leaves pos after the
// closing quote. False on an unknown escape or a missing closing quote.
bool readQuoted(std::string_view text, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character leaves the string unterminated.
    if (++pos >= text.size()) return false;
    switch (text[pos]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // \x must be followed by two hex digits; one digit or a non-hex character fails rather
        // than being taken literally.
        if (pos + 2 >= text.size()) return false;
        int high = hexDigit(text[pos + 1]), low = hexDigit(text[pos + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool readDwordData(std::string_view digits, uint32_t& out) {
  // One to eight hex digits, so the result always fits in 32 bits; "1f" gives 31 and "ffffffff"
  // gives 4294967295. No sign or blanks are accepted.
  if (digits.empty() || digits.size() > 8) return false;
  out = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// "Name"="text", @="text", "Name"=dword:0000001f
bool parseValueLine(std::string_view line, RegValue& value, std::string& reason) {
  size_t pos = 0;
  value = RegValue{};
  // The caller passes only non-empty lines starting with '@' or a quote; '@' stands for the value
  // with the empty name.
  if (line[0] == '@') {
    pos = 1;
  } else if (!readQuoted(line, pos, value.name)) {
    reason = "bad value name";
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') {
    reason = "'=' expected after the value name";
    return false;
  }
  // Only trailing blanks are dropped; a blank right after '=' makes the data neither text nor
  // dword, so the line fails.
  std::string_view data = line.substr(pos + 1);
  while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.remove_suffix(1);
  if (!data.empty() && data[0] == '"') {
    size_t at = 0;
    // The closing quote must end the data, so anything after it is rejected.
    if (!readQuoted(data, at, value.text) || at != data.size()) {
      reason = "bad text value";
      return false;
    }
    value.type = ValueType::String;
    return true;
  }
  // Only text and dword data are understood, and the prefix is compared with case.
  constexpr std::string_view kDword = "dword:";
  if (data.substr(0, kDword.size()) == kDword &&
      readDwordData(data.substr(kDword.size()), value.dword)) {
    value.type = ValueType::Dword;
    return true;
  }
  reason = "unknown value data";
  return false;
}

// "[HKEY_LOCAL_MACHINE\A\B]" -> the key A\B below root, created when new.
bool parseSectionLine(std::string_view line, std::string_view rootName, RegKey& root,
                      RegKey*& current, std::string& reason) {
  if (line.size() < 2 || line.back() != ']') {
    reason = "section line without ']'";
    return false;
  }
  // The first path component must be the root's own name, compared without case;
  // "[HKEY_CURRENT_USERX]" fails because that component is the whole text.
  std::string_view path = line.substr(1, line.size() - 2);
  std::string_view first = path.substr(0, path.find('\\'));
  if (!equalsIgnoringAsciiCase(first, rootName)) {
    reason = "section outside " + std::string(rootName);
    return false;
  }
  std::vector<std::string> names;
  // Empty components are skipped, so a doubled backslash collapses; the depth limit is checked
  // here separately from splitKeyPath's answer.
  splitKeyPath(path.substr(first.size()), names);
  if (names.size() > kMaxKeyDepth) {
    reason = "key nested deeper than " + std::to_string(kMaxKeyDepth);
    return false;
  }
  // Keys are found or created from the root each time, so a section repeating an earlier path
  // reopens the same key and its values merge.
  current = &root;
  for (const auto& name : names) current = &current->subkeyOrCreate(name);
  return true;
}

void serializeKey(const RegKey& key, const std::string& path, bool isRoot, std::string& out) {
  // The root gets no header unless it has values, but every other key does, even an empty one, so
  // empty keys survive a rewrite; each block ends with a blank line.
  if (!isRoot || !key.values.empty()) {
    out += '[' + path + "]\n";
    for (const auto& value : key.values) {
      if (value.name.empty())
        out += '@';
      else
        appendQuoted(out, value.name);
      out += '=';
      if (value.type == ValueType::Dword) {
        char data[16];
        // Always eight lowercase hex digits, e.g. 31 becomes dword:0000001f.
        snprintf(data, sizeof data, "dword:%08x", value.dword);
        out += data;
      } else {
        appendQuoted(out, value.text);
      }
      out += '\n';
    }
    out += '\n';
  }
  // Depth first with subkeys in stored order, each path built from its parent's.
  for (const auto& sub : key.subkeys) serializeKey(*sub, path + '\\' + sub->name, false, out);
}

}  // namespace

// A const method can hand out a mutable pointer because subkeys are owned through unique_ptr; the
// first name matching without ASCII case wins.
RegKey* RegKey::findSubkey(std::string_view wanted) const {
  for (const auto& sub : subkeys)
    if (equalsIgnoringAsciiCase(sub->name, wanted)) return sub.get();
  return nullptr;
}

// An existing key keeps its spelling; a new one is appended last with the spelling given.
RegKey& RegKey::subkeyOrCreate(std::string_view wanted) {
  if (RegKey* existing = findSubkey(wanted)) return *existing;
  subkeys.push_back(std::make_unique<RegKey>());
  subkeys.back()->name = std::string(wanted);
  return *subkeys.back();
}

RegValue* RegKey::findValue(std::string_view wanted) {
  for (auto& value : values)
    if (equalsIgnoringAsciiCase(value.name, wanted)) return &value;
  return nullptr;
}

const RegValue* RegKey::findValue(std::string_view wanted) const {
  return const_cast<RegKey*>(this)->findValue(wanted);
}

// An existing value keeps its name's spelling and position, only type and data change; parseHive
// uses this too, so a repeated value line overrides the earlier one.
void RegKey::setValue(const RegValue& value) {
  if (RegValue* existing = findValue(value.name)) {
    existing->type = value.type;
    existing->text = value.text;
    existing->dword = value.dword;
  } else {
    values.push_back(value);
  }
}

bool RegKey::removeValue(std::string_view wanted) {
  auto it = std::find_if(values.begin(), values.end(), [&](const RegValue& v) {
    return equalsIgnoringAsciiCase(v.name, wanted);
  });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// Erasing the owning pointer drops the whole subtree below the key.
bool RegKey::removeSubkey(std::string_view wanted) {
  auto it = std::find_if(subkeys.begin(), subkeys.end(), [&](const auto& sub) {
    return equalsIgnoringAsciiCase(sub->name, wanted);
  });
  if (it == subkeys.end()) return false;
  subkeys.erase(it);
  return true;
}

bool splitKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  bool clean = true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(start, end - start);
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return isControl(static_cast<unsigned char>(c)); }))
      clean = false;
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  // names is filled even when false is returned; false means a control character in a name or more
  // than kMaxKeyDepth levels.
  return clean && names.size() <= kMaxKeyDepth;
}

ParseResult parseHive(std::string_view text, std::string_view rootName, RegKey& root) {
  root = RegKey{};
  root.name = std::string(rootName);
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

  ParseResult result;
  // Every failure resets root to an empty key with the root name, so a caller never keeps a partly
  // read tree.
  auto fail = [&](int line, std::string reason) {
    root = RegKey{};
    root.name = std::string(rootName);
    return ParseResult{false, line, std::move(reason)};
  };
  bool sawHeader = false;
  RegKey* current = nullptr;
  int lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Only one CR is dropped, so both CR LF and LF endings parse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Any control byte except tab fails the whole file as binary data.
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return c != '\t' && isControl(static_cast<unsigned char>(c)); }))
      return fail(lineNo, "binary data");
    // Blank lines and ';' comments are skipped anywhere, also before the header; any other line
    // starting with a blank fails.
    if (isBlank(line) || line[0] == ';') continue;
    if (!sawHeader) {
      // The header must match exactly, with no trailing blanks.
      if (line != "REGEDIT4") return fail(lineNo, "\"REGEDIT4\" expected");
      sawHeader = true;
      continue;
    }
    std::string reason;
    if (line[0] == '[') {
      if (!parseSectionLine(line, rootName, root, current, reason)) return fail(lineNo, reason);
      continue;
    }
    if (line[0] != '"' && line[0] != '@') return fail(lineNo, "unknown line");
    // Values need a preceding section line; a section naming the bare root sets current to the
    // root itself.
    if (!current) return fail(lineNo, "value outside a key section");
    RegValue value;
    if (!parseValueLine(line, value, reason)) return fail(lineNo, reason);
    current->setValue(value);
  }
  // Empty text or text of only comments and blanks has no header and fails; for empty text the
  // reported line is 0.
  if (!sawHeader) return fail(lineNo, "\"REGEDIT4\" expected");
  return result;
}

std::string serializeHive(const RegKey& root, std::string_view rootName) {
  // An empty root gives exactly the header followed by one blank line.
  std::string out = "REGEDIT4\n\n";
  serializeKey(root, std::string(rootName), true, out);
  return out;
}

}  // namespace orin::platform::detail
