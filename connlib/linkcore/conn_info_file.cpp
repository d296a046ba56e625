/*
 * Finds the connection file through the product directory stored in the registry, and reads,
 * writes and deletes keys of its CONNINFO section through the platform profile functions. Each
 * accessor checks the stored path first, so an object built from an empty path reads empty text or
 * 0 and ignores writes and removals.
 */
#include "conn_info_file.h"

#include <algorithm>
#include <cstring>

#include "orin/platform/profile.h"
#include "orin/platform/registry.h"

namespace orin::linkcore {

namespace platform = orin::platform;

std::string locateConnInfoFile() {
  std::optional<std::string> productDir = platform::registry::readString(
      platform::Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir");
  if (!productDir || productDir->empty()) return {};
  std::string path = *productDir;
  // Backslashes become forward slashes before the file name is added, so a ProductDir of C:\Suite
  // gives C:/Suite/Conninfo.ini.
  std::replace(path.begin(), path.end(), '\\', '/');
  return path + "/Conninfo.ini";
}

std::string ConnInfoFile::read(const char* key) const {
  if (path_.empty()) return {};
  return platform::profile::readString(path_, kConnInfo, key, "");
}

int32_t ConnInfoFile::readInt(const char* key) const {
  if (path_.empty()) return 0;
  return platform::profile::readInt(path_, kConnInfo, key, 0);
}

void ConnInfoFile::write(const char* key, std::string_view value) const {
  if (!path_.empty()) platform::profile::writeString(path_, kConnInfo, key, value);
}

void ConnInfoFile::remove(const char* key) const {
  if (!path_.empty()) platform::profile::deleteKey(path_, kConnInfo, key);
}

}  // namespace orin::linkcore
