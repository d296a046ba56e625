#pragma once
// One registry root in memory and its REGEDIT4-style text form:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Orin PC SUITE2]
//   "BasePath"="/home/ann/.local/share/orin-pc-suite2"
//   @="default value"
//   "Count"=dword:0000001f
//
// Every key has its own section (so empty keys survive), parents before
// children, subkeys and values in creation order. Inside quotes, \\ and \"
// stand for themselves, \n \r \t for those controls and \xHH for any other
// control byte, so a value of any bytes fits on one line.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orin/platform/registry.h"

namespace orin::platform::detail {

struct RegKey {
  std::string name;
  std::vector<RegValue> values;
  std::vector<std::unique_ptr<RegKey>> subkeys;

  RegKey* findSubkey(std::string_view name) const;
  RegKey& subkeyOrCreate(std::string_view name);
  RegValue* findValue(std::string_view name);
  const RegValue* findValue(std::string_view name) const;
  // Replaces the value's type and data, or appends it.
  void setValue(const RegValue& value);
  bool removeValue(std::string_view name);
  bool removeSubkey(std::string_view name);
};

// Keys nest at most this deep below a root, as on Windows; deeper trees
// would only exhaust the stack of the recursive hive code.
inline constexpr size_t kMaxKeyDepth = 512;

// Splits "A\B\C" into its names; empty parts (leading, trailing or doubled
// separators) are skipped. False when a name holds a control character,
// which the hive cannot keep in a section line, or when the path is deeper
// than kMaxKeyDepth.
bool splitKeyPath(std::string_view path, std::vector<std::string>& names);

struct ParseResult {
  bool ok = true;
  int line = 0;        // 1-based line of the first fault
  std::string reason;  // what is wrong there
};

// Parses a hive file of the given root ("HKEY_LOCAL_MACHINE"). On a fault
// the root is left empty and the result names the line.
ParseResult parseHive(std::string_view text, std::string_view rootName, RegKey& root);

std::string serializeHive(const RegKey& root, std::string_view rootName);

}  // namespace orin::platform::detail
