/*
 * Maps each hive to a text file under registryDir() and serves key and value operations on a
 * parsed RegKey tree. Reads go through loadHive, which keeps one parsed root per file path in a
 * process-wide cache, reused while the file's identity is unchanged and handed out as const.
 * Writes go through modifyHive, which reparses the file under its lock, applies a change callback,
 * writes the serialized tree and then drops the cache entry so the next read reloads it. Values
 * written or deleted where isRunKey accepts the hive and path are also passed to mirrorRunValue
 * after the file change succeeds.
 */
#include "orin/platform/registry.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "locked_file.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/debug.h"
#include "orin/platform/paths.h"
#include "registry_hive.h"
#include "run_key_autostart.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

using detail::FileIdentity;
using detail::FileSnapshot;
using detail::ParseResult;
using detail::RegKey;

// One row per hive: the short name names the hive file and is accepted by hiveFromName, the long
// name is the root key's name inside the file.
struct HiveNames {
  Hive hive;
  const char* shortName;  // also the hive file's name
  const char* longName;
};

constexpr HiveNames kHives[] = {
    {Hive::LocalMachine, "HKLM", "HKEY_LOCAL_MACHINE"},
    {Hive::CurrentUser, "HKCU", "HKEY_CURRENT_USER"},
    {Hive::ClassesRoot, "HKCR", "HKEY_CLASSES_ROOT"},
    {Hive::DynData, "HKDD", "HKEY_DYN_DATA"},
};

// A hive value not in kHives gets the first row, so it is handled as HKLM.
const HiveNames& namesOf(Hive hive) {
  for (const auto& names : kHives)
    if (names.hive == hive) return names;
  return kHives[0];
}

// For example Hive::CurrentUser maps to HKCU.reg in registryDir().
fs::path hivePath(Hive hive) {
  return registryDir() / (std::string(namesOf(hive).shortName) + ".reg");
}

// Parsed hives of this process, each valid while its file keeps the same
// identity. Keyed by path, so a process that changes ORIN_HOME sees the
// other hives.
struct CachedHive {
  std::optional<FileIdentity> identity;  // nullopt: the file was missing
  std::shared_ptr<const RegKey> root;
};

// g_mutex guards both g_cache and g_reported; it is released around file reads, parsing and
// logging, so two threads may parse the same hive at once and the later store wins.
std::mutex g_mutex;
std::map<std::string, CachedHive> g_cache;
std::set<std::string> g_reported;  // problems already told to the debug log

// Each pair of file and key is recorded once per process, so a given problem is logged once; the
// log call itself runs outside the lock.
void reportOnce(const fs::path& file, const std::string& key, const std::string& message) {
  {
    std::lock_guard lock(g_mutex);
    if (!g_reported.insert(file.string() + '\n' + key).second) return;
  }
  OutputDebugString("orin registry: " + file.string() + ": " + message);
}

// Joins inode, size and modification time, e.g. inode 12, size 340, modified at 5 s and 7 ns gives
// "12:340:5.7", so a damaged file is reported again only after it changes.
std::string identityKey(const FileIdentity& id) {
  return std::to_string(id.inode) + ':' + std::to_string(id.size) + ':' +
         std::to_string(id.modified.tv_sec) + '.' + std::to_string(id.modified.tv_nsec);
}

void reportDamage(const fs::path& file, const FileSnapshot& snapshot, const ParseResult& fault) {
  reportOnce(file, identityKey(snapshot.identity),
             "damaged at line " + std::to_string(fault.line) + " (" + fault.reason +
                 "); read as empty. The file will be kept as " + file.filename().string() +
                 ".damaged-<time> when this root is next changed.");
}

// Returned when a hive cannot be read; it is not cached, so the next call tries the file again.
std::shared_ptr<const RegKey> emptyRoot(Hive hive) {
  auto root = std::make_shared<RegKey>();
  root->name = namesOf(hive).longName;
  return root;
}

std::shared_ptr<const RegKey> loadHive(Hive hive) {
  const fs::path file = hivePath(hive);
  // The identity is taken before the cache check; a cached nullopt for a missing file matches when
  // currentIdentity also gives none, so repeated reads of a missing hive hit the cache.
  const auto identity = detail::currentIdentity(file);
  {
    std::lock_guard lock(g_mutex);
    auto it = g_cache.find(file.string());
    if (it != g_cache.end() && it->second.identity == identity) return it->second.root;
  }
  FileSnapshot snapshot;
  // Read errors are logged once per file under the key "read" and answered with a fresh empty
  // root.
  if (ErrorCode err = detail::readSnapshot(file, snapshot); err != kErrorSuccess) {
    reportOnce(file, "read", "cannot be read (error " + std::to_string(err) + "); read as empty.");
    return emptyRoot(hive);
  }
  auto root = std::make_shared<RegKey>();
  std::optional<FileIdentity> loaded;
  // A damaged file is cached under its identity with the empty root parseHive leaves behind, so it
  // is reported once and not reparsed until it changes.
  if (snapshot.exists) {
    ParseResult parsed = detail::parseHive(snapshot.content, namesOf(hive).longName, *root);
    if (!parsed.ok) reportDamage(file, snapshot, parsed);
    loaded = snapshot.identity;
  } else {
    root->name = namesOf(hive).longName;
  }
  std::lock_guard lock(g_mutex);
  g_cache[file.string()] = CachedHive{loaded, root};
  return root;
}

// A path splitKeyPath rejects reads as a missing key; an empty path, or one of backslashes alone,
// gives the root itself.
template <typename Key>  // RegKey or const RegKey
Key* findKey(Key& root, std::string_view path) {
  std::vector<std::string> names;
  if (!detail::splitKeyPath(path, names)) return nullptr;
  Key* key = &root;
  for (const auto& name : names)
    if (!(key = key->findSubkey(name))) return nullptr;
  return key;
}

// Applies change() to the hive under its lock and writes the result. A
// damaged hive is changed as an empty root and kept aside before it is
// replaced. Nothing is written when change() fails or changes nothing.
ErrorCode modifyHive(Hive hive, const std::function<ErrorCode(RegKey&)>& change) {
  const fs::path file = hivePath(hive);
  const char* rootName = namesOf(hive).longName;
  ErrorCode result = detail::updateLocked(
      file, [&](const FileSnapshot& snapshot, detail::Replacement& replacement) {
        // The tree is rebuilt from the snapshot taken under the lock rather than from the cache,
        // so changes already in the file are kept; a missing file parses as the bare header and
        // gives an empty root.
        RegKey root;
        ParseResult parsed =
            detail::parseHive(snapshot.exists ? snapshot.content : "REGEDIT4\n", rootName, root);
        if (!parsed.ok) reportDamage(file, snapshot, parsed);
        if (ErrorCode err = change(root); err != kErrorSuccess) return err;
        std::string content = detail::serializeHive(root, rootName);
        // Skipping the write needs an existing, undamaged file with identical text; a missing file
        // is written even when change() added nothing, e.g. createKey with an empty path creates a
        // file holding only the header.
        if (parsed.ok && snapshot.exists && content == snapshot.content) return kErrorSuccess;
        // A damaged file is moved aside before it is replaced, so its text is kept; if the move
        // fails the whole change fails with that error.
        if (!parsed.ok) {
          fs::path movedTo;
          if (ErrorCode err = detail::moveAside(file, &movedTo); err != kErrorSuccess) return err;
          OutputDebugString("orin registry: " + file.string() + ": damaged file kept as " +
                            movedTo.string());
        }
        replacement.content = std::move(content);
        return kErrorSuccess;
      });
  // The cache entry is dropped whether or not the update succeeded, so the next loadHive rereads
  // the file.
  std::lock_guard lock(g_mutex);
  g_cache.erase(file.string());
  return result;
}

// The key at path, created with its parents when missing; nullptr when the
// path holds a name the hive cannot keep.
RegKey* createPath(RegKey& root, std::string_view path) {
  std::vector<std::string> names;
  if (!detail::splitKeyPath(path, names)) return nullptr;
  RegKey* key = &root;
  // Existing levels are matched without ASCII case and keep their stored spelling; only missing
  // levels take the spelling given.
  for (const auto& name : names) key = &key->subkeyOrCreate(name);
  return key;
}

ErrorCode writeValue(Hive hive, std::string_view path, const RegValue& value) {
  std::vector<std::string> names;
  // The path is checked before the file is locked, so createPath inside the callback cannot return
  // nullptr.
  if (!detail::splitKeyPath(path, names)) return kErrorInvalidParameter;
  const ErrorCode error = modifyHive(hive, [&](RegKey& root) {
    createPath(root, path)->setValue(value);
    return kErrorSuccess;
  });
  // The mirror is told only after the file write succeeded; string values pass their text, dword
  // values pass nullopt.
  if (error == kErrorSuccess && detail::isRunKey(hive, path))
    detail::mirrorRunValue(value.name, value.type == ValueType::String
                                           ? std::optional<std::string>(value.text)
                                           : std::nullopt);
  return error;
}

}  // namespace

// Accepts either spelling without ASCII case, e.g. "hkcu" and "HKEY_Current_User" both give
// CurrentUser.
std::optional<Hive> hiveFromName(std::string_view name) {
  for (const auto& names : kHives)
    if (equalsIgnoringAsciiCase(name, names.shortName) ||
        equalsIgnoringAsciiCase(name, names.longName))
      return names.hive;
  return std::nullopt;
}

const char* hiveName(Hive hive) { return namesOf(hive).longName; }

namespace registry {

bool keyExists(Hive hive, std::string_view path) {
  auto root = loadHive(hive);
  return findKey(*root, path) != nullptr;
}

ErrorCode createKey(Hive hive, std::string_view path) {
  std::vector<std::string> names;
  // An invalid path is kErrorInvalidParameter here, while deleteKey and deleteValue answer
  // kErrorFileNotFound for the same path.
  if (!detail::splitKeyPath(path, names)) return kErrorInvalidParameter;
  return modifyHive(hive, [&](RegKey& root) {
    createPath(root, path);
    return kErrorSuccess;
  });
}

ErrorCode deleteKey(Hive hive, std::string_view path) {
  std::vector<std::string> names;
  if (!detail::splitKeyPath(path, names)) return kErrorFileNotFound;
  // An empty path or one of backslashes alone splits to no names and so names the root.
  if (names.empty()) return kErrorAccessDenied;  // a root cannot be deleted
  return modifyHive(hive, [&](RegKey& root) {
    RegKey* parent = &root;
    // Walks to the parent of the last name; a missing level anywhere ends the callback with
    // kErrorFileNotFound, which modifyHive returns.
    for (size_t i = 0; i + 1 < names.size(); ++i)
      if (!(parent = parent->findSubkey(names[i]))) return kErrorFileNotFound;
    return parent->removeSubkey(names.back()) ? kErrorSuccess : kErrorFileNotFound;
  });
}

// The value is copied out, so the caller keeps nothing that points into the shared cached tree.
ErrorCode readValue(Hive hive, std::string_view path, std::string_view name, RegValue& out) {
  auto root = loadHive(hive);
  const RegKey* key = findKey(*root, path);
  const RegValue* value = key ? key->findValue(name) : nullptr;
  if (!value) return kErrorFileNotFound;
  out = *value;
  return kErrorSuccess;
}

std::optional<std::string> readString(Hive hive, std::string_view path, std::string_view name) {
  RegValue value;
  // A value of another type reads as missing, the same as an absent one.
  if (readValue(hive, path, name, value) != kErrorSuccess || value.type != ValueType::String)
    return std::nullopt;
  return value.text;
}

std::optional<uint32_t> readDword(Hive hive, std::string_view path, std::string_view name) {
  RegValue value;
  if (readValue(hive, path, name, value) != kErrorSuccess || value.type != ValueType::Dword)
    return std::nullopt;
  return value.dword;
}

ErrorCode writeString(Hive hive, std::string_view path, std::string_view name,
                      std::string_view text) {
  RegValue value;
  value.name = std::string(name);
  value.type = ValueType::String;
  value.text = std::string(text);
  return writeValue(hive, path, value);
}

ErrorCode writeDword(Hive hive, std::string_view path, std::string_view name, uint32_t dword) {
  RegValue value;
  value.name = std::string(name);
  value.type = ValueType::Dword;
  value.dword = dword;
  return writeValue(hive, path, value);
}

ErrorCode deleteValue(Hive hive, std::string_view path, std::string_view name) {
  std::vector<std::string> names;
  if (!detail::splitKeyPath(path, names)) return kErrorFileNotFound;
  const ErrorCode error = modifyHive(hive, [&](RegKey& root) {
    RegKey* key = findKey(root, path);
    // Only the first value whose name matches without ASCII case is removed.
    return key && key->removeValue(name) ? kErrorSuccess : kErrorFileNotFound;
  });
  if (error == kErrorSuccess && detail::isRunKey(hive, path))
    detail::mirrorRunValue(name, std::nullopt);
  return error;
}

// Names come in stored order; a missing key or invalid path gives an empty list, the same as a key
// without subkeys.
std::vector<std::string> subkeys(Hive hive, std::string_view path) {
  auto root = loadHive(hive);
  std::vector<std::string> names;
  if (const RegKey* key = findKey(*root, path))
    for (const auto& sub : key->subkeys) names.push_back(sub->name);
  return names;
}

std::vector<RegValue> values(Hive hive, std::string_view path) {
  auto root = loadHive(hive);
  const RegKey* key = findKey(*root, path);
  return key ? key->values : std::vector<RegValue>{};
}

}  // namespace registry
}  // namespace orin::platform
