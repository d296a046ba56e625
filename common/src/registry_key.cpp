/*
 * Remembers a hive and a path and reads string values through the platform registry; open only
 * checks that the key exists.
 */
#include "orin/common/registry_key.h"

namespace orin::common {

bool RegistryKey::open(platform::Hive hive, std::string path) {
  hive_ = hive;
  path_ = std::move(path);
  open_ = platform::registry::keyExists(hive_, path_);
  return open_;
}

void RegistryKey::close() { open_ = false; }

std::optional<std::string> RegistryKey::readString(std::string_view name) const {
  // After a failed open or a close, reads return nothing without asking the registry.
  if (!open_) return std::nullopt;
  return platform::registry::readString(hive_, path_, name);
}

std::string RegistryKey::readText(std::string_view name) const {
  // A missing value and an unopened key both read as an empty string.
  return readString(name).value_or(std::string());
}

}  // namespace orin::common
