#pragma once
// The registry store: one REGEDIT4-style text hive per root under
// registryDir(). Key paths use '\' separators; key and value names are
// compared without regard to case and keep the case they were created with.
// Every change rewrites its hive atomically (temporary file + fsync + rename)
// under an exclusive flock on a lock file beside the hive, re-reading the
// hive inside the lock, so concurrent writers in several processes lose
// nothing. Readers need no lock: they always open a whole hive, and keep the
// parsed hive until the file changes. A change that changes nothing does not
// rewrite the file.
//
// A hive file that cannot be parsed is reported once on stderr, read as an
// empty root, and moved aside (HIVE.reg.damaged-TIMESTAMP) before the first
// write replaces it, so it is never silently lost.
//
// Text values may hold any bytes. Key names may not hold control characters
// (kErrorInvalidParameter); empty parts of a path ("A\\B", a leading or
// trailing '\') are ignored, and "" is the root itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orin/platform/errors.h"

namespace orin::platform {

enum class Hive {
  LocalMachine,  // HKEY_LOCAL_MACHINE
  CurrentUser,   // HKEY_CURRENT_USER
  ClassesRoot,   // HKEY_CLASSES_ROOT
  DynData,       // HKEY_DYN_DATA (only older Windows had it)
};

// Parses "HKLM", "HKEY_LOCAL_MACHINE", "HKCU", ... (case-insensitive).
std::optional<Hive> hiveFromName(std::string_view name);
const char* hiveName(Hive hive);  // "HKEY_LOCAL_MACHINE", ...

enum class ValueType : uint32_t { String = 1 /* REG_SZ */, Dword = 4 /* REG_DWORD */ };

struct RegValue {
  std::string name;  // "" is the key's default value
  ValueType type = ValueType::String;
  std::string text;    // for String
  uint32_t dword = 0;  // for Dword
};

namespace registry {

bool keyExists(Hive hive, std::string_view path);

// Creates the key and every missing parent. kErrorSuccess or an error.
ErrorCode createKey(Hive hive, std::string_view path);

// Deletes the key with all its subkeys and values. kErrorFileNotFound when
// the key does not exist, kErrorAccessDenied for the root.
ErrorCode deleteKey(Hive hive, std::string_view path);

// kErrorSuccess, or kErrorFileNotFound when the key or value is missing.
ErrorCode readValue(Hive hive, std::string_view path, std::string_view name, RegValue& out);

// Convenience readers: nullopt when missing or of the other type.
std::optional<std::string> readString(Hive hive, std::string_view path, std::string_view name);
std::optional<uint32_t> readDword(Hive hive, std::string_view path, std::string_view name);

// Write a value, creating the key (and parents) when missing.
ErrorCode writeString(Hive hive, std::string_view path, std::string_view name,
                      std::string_view value);
ErrorCode writeDword(Hive hive, std::string_view path, std::string_view name, uint32_t value);

// kErrorFileNotFound when the key or value is missing.
ErrorCode deleteValue(Hive hive, std::string_view path, std::string_view name);

// Direct subkey names in the order they were created. Empty when missing.
std::vector<std::string> subkeys(Hive hive, std::string_view path);
// Values of the key in the order they were created. Empty when missing.
std::vector<RegValue> values(Hive hive, std::string_view path);

}  // namespace registry
}  // namespace orin::platform
