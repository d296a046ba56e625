#pragma once
// Private-profile (INI) files with the Windows semantics: sections and keys
// compared without regard to case, order and comments kept, a key deleted by
// writing no value and a section by writing no key, the file created on the
// first write. Every write re-reads the file under an exclusive flock and
// replaces it atomically, so several processes can share one file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orin::platform {

// GetPrivateProfileString. section == nullptr: all section names; key ==
// nullptr: all key names of the section; each name zero-terminated, the list
// ended by an extra zero. Copies at most size-1 characters (the value is cut
// and terminated); returns the number of characters copied without the
// terminator (size-1 when a single value was cut, size-2 when a list was cut
// and ended by two zeros). A missing key, section or file copies the default
// (nullptr is "") with trailing blanks removed. Values lose surrounding blanks
// and one pair of matching surrounding quotes ("..." or '...').
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* fileName);

// GetPrivateProfileInt: the leading decimal digits of the value (an optional
// '-' sign), 0 when the value has no digits, the default when it is missing
// or empty.
uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                              const char* fileName);

// WritePrivateProfileString. key == nullptr deletes the section; value ==
// nullptr deletes the key. Returns true on success (also when there was
// nothing to delete). The file is created when missing; its folder must
// exist. Text that would not read back as written is refused with
// kErrorInvalidParameter: a line break in any part, ']' in the section, '='
// in the key, or a key that is blank or starts with '[' or ';'.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

// C++ conveniences over the same file format and locking.
namespace profile {
std::optional<std::string> readString(const std::string& file, std::string_view section,
                                      std::string_view key);
std::string readString(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue);
int32_t readInt(const std::string& file, std::string_view section, std::string_view key,
                int32_t defaultValue);
bool writeString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value);
bool deleteKey(const std::string& file, std::string_view section, std::string_view key);
bool deleteSection(const std::string& file, std::string_view section);
std::vector<std::string> sections(const std::string& file);
std::vector<std::string> keys(const std::string& file, std::string_view section);
}  // namespace profile

}  // namespace orin::platform
