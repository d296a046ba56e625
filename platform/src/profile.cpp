#include "orin/platform/profile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "locked_file.h"
#include "orin/platform/errors.h"
#include "profile_document.h"

namespace orin::platform {

namespace {

using detail::ProfileDocument;

// Parsed files of this process, each valid while its file keeps the same
// identity; language files are read once per text otherwise.
struct CachedProfile {
  std::optional<detail::FileIdentity> identity;  // nullopt: the file was missing
  std::shared_ptr<const ProfileDocument> doc;
};

constexpr size_t kCacheLimit = 32;
std::mutex g_mutex;
std::map<std::string, CachedProfile> g_cache;

// A missing or unreadable file reads as an empty one.
std::shared_ptr<const ProfileDocument> load(const std::string& file) {
  const auto identity = detail::currentIdentity(file);
  {
    std::lock_guard lock(g_mutex);
    auto it = g_cache.find(file);
    if (it != g_cache.end() && it->second.identity == identity) return it->second.doc;
  }
  detail::FileSnapshot snapshot;
  if (detail::readSnapshot(file, snapshot) != kErrorSuccess)
    return std::make_shared<ProfileDocument>();
  auto doc = std::make_shared<const ProfileDocument>(ProfileDocument::parse(snapshot.content));
  std::lock_guard lock(g_mutex);
  if (g_cache.size() >= kCacheLimit) g_cache.clear();
  g_cache[file] =
      CachedProfile{snapshot.exists ? std::optional(snapshot.identity) : std::nullopt, doc};
  return doc;
}

// Names and values must stay on their line and keep their meaning when the
// file is read back: no line breaks or zero bytes anywhere, no ']' in a
// section name, no '=' in a key, and a key that cannot pass for a section or
// comment line.
bool validForFile(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool validWrite(std::string_view section, const std::string_view* key,
                const std::string_view* value) {
  if (!validForFile(section) || section.find(']') != std::string_view::npos) return false;
  if (key) {
    size_t first = key->find_first_not_of(" \t");
    if (!validForFile(*key) || key->find('=') != std::string_view::npos ||
        first == std::string_view::npos || (*key)[first] == '[' || (*key)[first] == ';')
      return false;
  }
  return !value || validForFile(*value);
}

// Applies the change under the file's lock; writes only when it changed
// something, so deleting what is not there never creates the file.
bool update(const std::string& file, const std::function<bool(ProfileDocument&)>& change) {
  ErrorCode err = detail::updateLocked(
      file, [&](const detail::FileSnapshot& snapshot, detail::Replacement& replacement) {
        ProfileDocument doc = ProfileDocument::parse(snapshot.content);
        if (change(doc)) replacement.content = doc.serialize();
        return kErrorSuccess;
      });
  {
    std::lock_guard lock(g_mutex);
    g_cache.erase(file);
  }
  setLastError(err);
  return err == kErrorSuccess;
}

bool write(const std::string& file, std::string_view section, const std::string_view* key,
           const std::string_view* value) {
  if (!validWrite(section, key, value)) {
    setLastError(kErrorInvalidParameter);
    return false;
  }
  return update(file, [&](ProfileDocument& doc) {
    if (!key) return doc.removeSection(section);
    if (!value) return doc.removeKey(section, *key);
    doc.set(section, *key, *value);
    return true;
  });
}

// The leading decimal number of the text, after any blanks and with an
// optional sign, in the 32-bit arithmetic of the Windows call; nullopt when
// the text is empty.
std::optional<uint32_t> leadingNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t pos = 0;
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  uint32_t number = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    number = number * 10 + static_cast<uint32_t>(text[pos] - '0');
  return negative ? 0u - number : number;
}

uint32_t copyText(std::string_view text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  size_t count = std::min<size_t>(text.size(), size - 1);
  if (count > 0) memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<uint32_t>(count);
}

// "name1\0name2\0\0"; a list that does not fit is cut and ended by two zeros.
uint32_t copyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string list;
  for (const auto& name : names) list.append(name).push_back('\0');
  if (list.size() + 1 <= size) {
    memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty()) buffer[1] = '\0';
    return static_cast<uint32_t>(list.size());
  }
  memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  size_t last = text.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* fileName) {
  if (!fileName) {
    setLastError(kErrorInvalidParameter);
    return copyText("", buffer, size);
  }
  auto doc = load(fileName);
  if (!section) return copyList(doc->sections(), buffer, size);
  if (!key) return copyList(doc->keys(section).value_or(std::vector<std::string>{}), buffer, size);
  if (auto value = doc->value(section, key))
    return copyText(detail::unquoted(*value), buffer, size);
  setLastError(kErrorFileNotFound);
  return copyText(withoutTrailingBlanks(defaultValue ? defaultValue : ""), buffer, size);
}

uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                              const char* fileName) {
  if (!fileName || !section || !key) return static_cast<uint32_t>(defaultValue);
  auto value = load(fileName)->value(section, key);
  auto number = value ? leadingNumber(detail::unquoted(*value)) : std::nullopt;
  return number.value_or(static_cast<uint32_t>(defaultValue));
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  // With no section there is nothing to write; the Windows call flushes its
  // cache then and also answers false.
  if (!section || !fileName) {
    setLastError(kErrorInvalidParameter);
    return false;
  }
  std::string_view keyText = key ? key : "", valueText = value ? value : "";
  return write(fileName, section, key ? &keyText : nullptr, value ? &valueText : nullptr);
}

namespace profile {

std::optional<std::string> readString(const std::string& file, std::string_view section,
                                      std::string_view key) {
  auto value = load(file)->value(section, key);
  if (!value) return std::nullopt;
  return std::string(detail::unquoted(*value));
}

std::string readString(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  return readString(file, section, key).value_or(std::string(defaultValue));
}

int32_t readInt(const std::string& file, std::string_view section, std::string_view key,
                int32_t defaultValue) {
  auto value = load(file)->value(section, key);
  auto number = value ? leadingNumber(detail::unquoted(*value)) : std::nullopt;
  return number ? static_cast<int32_t>(*number) : defaultValue;
}

bool writeString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value) {
  return write(file, section, &key, &value);
}

bool deleteKey(const std::string& file, std::string_view section, std::string_view key) {
  return write(file, section, &key, nullptr);
}

bool deleteSection(const std::string& file, std::string_view section) {
  return write(file, section, nullptr, nullptr);
}

std::vector<std::string> sections(const std::string& file) { return load(file)->sections(); }

std::vector<std::string> keys(const std::string& file, std::string_view section) {
  return load(file)->keys(section).value_or(std::vector<std::string>{});
}

}  // namespace profile
}  // namespace orin::platform
