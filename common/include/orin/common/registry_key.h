#pragma once
// Reading the suite's registry values: open a key, read string values,
// close it again.
#include <optional>
#include <string>
#include <string_view>

#include "orin/platform/registry.h"

namespace orin::common {

// HKLM keys of the suite's installation.
inline constexpr const char* kSuiteKey = "SOFTWARE\\Orin PC SUITE2";
inline constexpr const char* kSuiteCommonKey = "SOFTWARE\\Orin PC SUITE2\\Common";

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(platform::Hive hive, std::string path) { open(hive, std::move(path)); }

  // False when the key does not exist.
  bool open(platform::Hive hive, std::string path);
  void close();
  bool isOpen() const { return open_; }

  // The string value; nullopt when the key is not open or the value is
  // missing or not a string.
  std::optional<std::string> readString(std::string_view name) const;
  // The string value, or "" when it cannot be read.
  std::string readText(std::string_view name) const;

 private:
  platform::Hive hive_ = platform::Hive::LocalMachine;
  std::string path_;
  bool open_ = false;
};

}  // namespace orin::common
