// Profile files as other programs may leave them: parsing and writing back
// keeps every section, key and value, a value set is read back, and removing a key
// keeps every section.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "profile_document.h"

using orin::platform::detail::ProfileDocument;

namespace {

// A name the profile functions accept: no line break, no brackets or '=',
// no blanks around it (they are trimmed on lookup) and not empty.
bool usableName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name)
    if (c == '\n' || c == '\r' || c == '[' || c == ']' || c == '=' || c == ';' || c == '\0' ||
        c == '\t')
      return false;
  return true;
}

bool usableValue(std::string_view value) {
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
                         value.back() == '\t'))
    return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return false;
  for (char c : value)
    if (c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

bool sameContent(const ProfileDocument& a, const ProfileDocument& b) {
  if (a.sections() != b.sections()) return false;
  for (const std::string& section : a.sections()) {
    const auto keys = a.keys(section);
    if (keys != b.keys(section)) return false;
    for (const std::string& key : *keys)
      if (a.value(section, key) != b.value(section, key)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  // "SECTION\x01KEY\x01VALUE\x01" then the file.
  std::string_view parts[3];
  for (auto& part : parts) {
    const size_t end = data.find('\x01');
    if (end == std::string_view::npos) return 0;
    part = data.substr(0, end);
    data.remove_prefix(end + 1);
  }
  ProfileDocument document = ProfileDocument::parse(data);
  // Written back, the file reads the same (line ends are made one kind);
  // writing it again changes nothing.
  const std::string serialized = document.serialize();
  const ProfileDocument reparsed = ProfileDocument::parse(serialized);
  FUZZ_CHECK(sameContent(document, reparsed));
  FUZZ_CHECK(reparsed.serialize() == serialized);

  const auto [section, key, value] = parts;
  if (!usableName(section) || !usableName(key) || !usableValue(value)) return 0;
  document.set(section, key, value);
  const std::string written = document.serialize();
  const ProfileDocument reread = ProfileDocument::parse(written);
  FUZZ_CHECK(reread.value(section, key) == std::string(value));
  ProfileDocument removed = reread;
  FUZZ_CHECK(removed.removeKey(section, key));
  FUZZ_CHECK(removed.sections() == reread.sections());
  return 0;
}
