/*
 * Manages the playlists in /Playlists through the session's OBEX client. names() lists the folder
 * and fills files_, which maps each caller name to the file name as the phone lists it. fileOf()
 * reads that map, falling back to name + ".pls" for names never listed. Each operation checks that
 * the session is connected and the name is usable, moves to /Playlists from the root, then runs
 * one GET, PUT, ACTION move or delete. session_.check() turns each outcome into a bool.
 */
#include "phone_playlists.h"

#include <algorithm>

#include "ferry_debug.h"
#include "local_files.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/atomic_file.h"
#include "phone_names.h"
#include "playlist_text.h"

namespace orin::ferrylink {

using namespace orin::obex;

namespace {

constexpr const char* kPlaylistFolder = "/Playlists";
constexpr const char* kPlaylistExtension = ".pls";
constexpr uint64_t kMaxPlaylistBytes = 1 << 20;

bool hasPlaylistExtension(const std::string& name) {
  // Needs at least one character before the four-byte extension, which is compared lowercased.
  if (name.size() <= 4) return false;
  return platform::toLowerAscii(name.substr(name.size() - 4)) == kPlaylistExtension;
}

// A name the caller may give a playlist: its file is a plain component
// that lists as that name again.
bool usablePlaylistName(const std::string& name) {
  return !name.empty() && safeComponent(name + kPlaylistExtension);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::vector<std::string>> PhonePlaylists::names() {
  auto files = session_.listFiles(kPlaylistFolder);
  if (!files) return std::nullopt;
  std::vector<std::string> names;
  // files_ is rebuilt only after a listing succeeds, so a failed listing keeps the previous map.
  files_.clear();
  for (const std::string& file : *files) {
    if (!hasPlaylistExtension(file)) continue;
    std::string name = file.substr(0, file.size() - 4);
    // "A.PLS" and "A.pls" are one playlist to the caller; list it once.
    if (files_.emplace(name, file).second) names.push_back(name);
  }
  return names;  // the set keeps them in name order
}

std::string PhonePlaylists::fileOf(const std::string& name) const {
  auto found = files_.find(name);
  return found == files_.end() ? name + kPlaylistExtension : found->second;
}

// The GET is capped at kMaxPlaylistBytes (1 MiB); a larger playlist makes it fail. The text is
// parsed, unusable entries are dropped, and the rest is rewritten before the local file is
// replaced atomically.
bool PhonePlaylists::fetch(const std::string& localFile, const std::string& name) {
  std::string file = fileOf(name);
  if (!session_.connected() || !usablePlaylistName(name)) return false;
  if (!session_.check(session_.client().setPathAbsolute(kPlaylistFolder))) return false;
  std::string text;
  Outcome outcome = session_.client().get(
      file, "",
      [&text](const uint8_t* data, size_t size, uint64_t) {
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      kMaxPlaylistBytes);
  if (!session_.check(outcome)) return false;
  std::vector<PlaylistEntry> entries = readPlaylistText(text);
  if (size_t dropped = dropUnsafeEntries(entries))
    debug(std::to_string(dropped) + " unusable playlist entries dropped");
  return platform::writeFileAtomically(normalPath(localFile), writePlaylistText(entries)) ==
         platform::kErrorSuccess;
}

bool PhonePlaylists::store(const std::string& localFile, const std::string& name, bool mustBeNew) {
  // A new playlist always gets name + ".pls" instead of any mapped file name.
  std::string file = mustBeNew ? name + kPlaylistExtension : fileOf(name);
  if (!session_.connected() || !usablePlaylistName(name)) return false;
  auto text = readSmallFile(normalPath(localFile), kMaxPlaylistBytes);
  if (!text) return false;
  // The local text goes through a parse and rewrite before upload, so the phone gets the same
  // format fetch() writes.
  std::string body = writePlaylistText(readPlaylistText(*text));
  if (mustBeNew) {
    // names() refreshes the listing, so an existing name or a folder already holding playlistMax
    // playlists refuses the new one.
    auto listed = names();
    if (!listed || contains(*listed, name)) return false;
    if (static_cast<int32_t>(listed->size()) >= session_.playlistMax()) return false;
  }
  if (!session_.check(session_.client().setPathAbsolute(kPlaylistFolder))) return false;
  size_t offset = 0;
  // Feeds body in chunks of the size put() asks for. Once offset reaches the end it returns 0,
  // which makes put() send the final packet.
  auto source = [&](uint8_t* buffer, size_t size) -> ssize_t {
    size_t n = std::min(size, body.size() - offset);
    std::copy_n(body.data() + offset, n, buffer);
    offset += n;
    return static_cast<ssize_t>(n);
  };
  return session_.check(session_.client().put(file, body.size(), source, {}));
}

bool PhonePlaylists::rename(const std::string& oldName, const std::string& newName) {
  std::string newFile = newName + kPlaylistExtension;
  if (!session_.connected() || !usablePlaylistName(oldName) || !usablePlaylistName(newName) ||
      oldName == newName)
    return false;
  // The fresh listing confirms the old name exists and the new one does not. It also gives
  // fileOf() the old file's exact spelling.
  auto listed = names();
  if (!listed || !contains(*listed, oldName) || contains(*listed, newName)) return false;
  if (!session_.check(session_.client().setPathAbsolute(kPlaylistFolder))) return false;
  return session_.check(session_.client().rename(fileOf(oldName), newFile));
}

bool PhonePlaylists::remove(const std::string& name) {
  std::string file = fileOf(name);
  if (!session_.connected() || !usablePlaylistName(name)) return false;
  if (!session_.check(session_.client().setPathAbsolute(kPlaylistFolder))) return false;
  return session_.check(session_.client().remove(file));
}

}  // namespace orin::ferrylink
