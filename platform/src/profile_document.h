#pragma once
// A profile (INI) file in memory, line by line, so that a change touches only
// the lines it must: comments, blank lines, unknown lines, key order and the
// file's line endings are written back as they were read.
//
// Sections and keys are matched without regard to (ASCII) case and to the
// blanks around the names given; when a section or key appears twice, the
// first one counts. Lines before the first
// section belong to no section and are only kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orin::platform::detail {

// A value as the reading functions return it: surrounding blanks are already
// gone; matching surrounding quotes ("..." or '...') are removed.
std::string_view unquoted(std::string_view value);

class ProfileDocument {
 public:
  static ProfileDocument parse(std::string_view text);
  std::string serialize() const;

  std::vector<std::string> sections() const;
  // Key names of the section in file order; nullopt when there is no such
  // section.
  std::optional<std::vector<std::string>> keys(std::string_view section) const;
  // The value as stored (blanks trimmed, quotes kept); nullopt when missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // Replaces the key's value, or adds the key after the last key of the
  // section, or adds the section at the end of the file.
  void set(std::string_view section, std::string_view key, std::string_view value);
  // Each returns false when there was nothing to remove.
  bool removeKey(std::string_view section, std::string_view key);
  bool removeSection(std::string_view section);

 private:
  struct Line {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string text;   // as stored, without the line ending
    std::string name;   // section or key name, blanks trimmed
    std::string value;  // entry value, blanks trimmed
  };
  // [begin, end) line indexes of the first matching section's body (after
  // its header); nullopt when the section is missing.
  struct Range {
    size_t header, begin, end;
  };
  std::optional<Range> find(std::string_view section) const;
  static Line entryLine(std::string_view key, std::string_view value);

  std::vector<Line> lines_;
  std::string eol_ = "\n";
  std::string bom_;
};

}  // namespace orin::platform::detail
