/*
 * Serializes the library's entry points over one phone session. Almost every method takes the
 * call_ mutex and hands the work to the PhoneSession, the transfer part, the playlist part or the
 * security-code vault, which share one session and tag cache. connect opens the session and
 * installs a hang-up callback that closes it only when no call holds the mutex, leaving a running
 * call to meet the lost line itself. songTag locks only to resolve a relative path, then answers
 * from the tag cache before reading the file.
 */
#include "ferry_session.h"

#include <cstring>

#include "ferry_debug.h"
#include "local_files.h"
#include "mirror_sync.h"
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;

// Walks NUL-terminated strings until the empty one that ends the list, and a null pointer gives an
// empty list. Example: "a.mp3\0b.mp3\0\0" yields two paths.
std::vector<std::string> splitFileList(const char* files) {
  std::vector<std::string> list;
  if (!files) return list;
  for (const char* p = files; *p; p += strlen(p) + 1) list.emplace_back(p);
  return list;
}

// The line watch's callback captures this and takes call_, so the watch is stopped before any
// member it touches is destroyed.
FerrySession::~FerrySession() { session_.stopWatching(); }

void FerrySession::initialize(FeryWindow window, const std::string& mirrorRoot) {
  std::lock_guard lock(call_);
  session_.setAgent(window, folderPath(mirrorRoot));
}

// --- session ----------------------------------------------------------------

bool FerrySession::connect(int32_t port, int32_t transport, std::string& model) {
  std::lock_guard lock(call_);
  // Dropped before the open, so nothing the playlist part kept from an earlier phone survives,
  // even when the open fails.
  playlists_.forget();
  if (!session_.open(port, transport, control_.abortFlag())) return false;
  // An unplug while no call runs ends the session as a call would have.
  session_.watchLine([this] {
    // Never waits for the mutex, as the watch requires of its callback. While a call holds it,
    // returning false makes the watch try again shortly, until that call ends or the watch is
    // stopped.
    std::unique_lock lock(call_, std::try_to_lock);
    if (!lock) return false;  // the running call meets the lost line itself
    // A session already closed by disconnect in the meantime is not closed a second time.
    if (session_.connected()) session_.close(FERY_AGENT_LINE_LOST);
    return true;
  });
  // Tags cached for an earlier phone's mirror files must not answer for this one.
  tags_.clear();
  model = session_.model();
  return true;
}

void FerrySession::disconnect() {
  std::lock_guard lock(call_);
  session_.disconnect();
  playlists_.forget();
}

std::string FerrySession::modelName() {
  std::lock_guard lock(call_);
  return session_.connected() ? session_.model() : std::string();
}

std::string FerrySession::externalName() {
  std::lock_guard lock(call_);
  const auto& memories = session_.memories();
  // The second memory, when present, is the one named. With only one memory the answer is empty.
  return memories.size() > 1 ? memories[1].info.name : std::string();
}

bool FerrySession::setExternalMirror(const std::string& folder) {
  std::lock_guard lock(call_);
  return session_.setExternalMirror(folder);
}

std::optional<obex::MemoryInfo> FerrySession::memoryInfo(const std::string& mirrorFolder,
                                                         FeryWindow) {
  std::lock_guard lock(call_);
  if (!session_.connected()) return std::nullopt;
  // nullopt when the folder belongs to no memory's mirror; otherwise the phone is asked for that
  // memory's current sizes.
  auto index = session_.memoryFor(mirrorFolder);
  if (!index) return std::nullopt;
  return session_.refreshMemory(*index);
}

// --- mirror and tags ----------------------------------------------------------

bool FerrySession::mirrorAllSongs(FeryWindow) {
  std::lock_guard lock(call_);
  if (!session_.connected()) return false;
  return mirrorPhoneSongs(session_, tags_);
}

std::optional<SongTag> FerrySession::songTag(const std::string& mirrorPath) {
  // Absolute paths need no session. Only a relative one takes the lock, to be resolved against the
  // session's root. The cached tag wins, and the file itself is read only when there is none.
  fs::path path = normalPath(mirrorPath);
  if (path.is_relative()) {
    std::lock_guard lock(call_);
    path = session_.root() / path;
  }
  if (auto tag = tags_.find(path)) return tag;
  return readTagFromFile(path);
}

bool FerrySession::addSong(const std::string& mirrorPath, SongTag tag, uint64_t size) {
  std::lock_guard lock(call_);
  auto song = session_.songFor(mirrorPath);
  if (!song) return false;
  // The mirror file of a song just sent holds the sent file's size; a
  // different size is the caller's mistake and must not replace it.
  std::error_code ec;
  // symlink_status does not follow a link, so only a regular file is compared. A missing file
  // passes, and writeMirrorFile then creates it.
  if (fs::symlink_status(song->mirrorFile, ec).type() == fs::file_type::regular &&
      fs::file_size(song->mirrorFile, ec) != size) {
    debug("song registered with a size other than its mirror file's: " + mirrorPath);
    return false;
  }
  // Without a head, a regular file already of this size is kept as it is, so the sent file's
  // mirror stays untouched.
  if (!writeMirrorFile(song->mirrorFile, size)) return false;
  tags_.set(song->mirrorFile, std::move(tag));
  return true;
}

// --- transfers ----------------------------------------------------------------

bool FerrySession::sendToPhone(const std::vector<std::string>& files,
                               const std::string& mirrorFolder, FeryWindow window) {
  std::lock_guard lock(call_);
  return transfers_.sendToPhone(files, mirrorFolder, window);
}

bool FerrySession::sendToPc(const std::vector<std::string>& mirrorPaths,
                            const std::string& pcFolder, FeryWindow window) {
  std::lock_guard lock(call_);
  return transfers_.sendToPc(mirrorPaths, pcFolder, window);
}

bool FerrySession::deletePhoneFiles(const std::vector<std::string>& mirrorPaths, FeryWindow) {
  std::lock_guard lock(call_);
  return transfers_.deletePhoneFiles(mirrorPaths);
}

// --- playlists ----------------------------------------------------------------

bool FerrySession::playlistInfo(FeryWindow, int32_t& count, int32_t& maximum) {
  std::lock_guard lock(call_);
  if (!session_.connected()) return false;
  // nullopt when the names cannot be had. count is how many there are, and maximum is the limit
  // the phone declared.
  auto names = playlists_.names();
  if (!names) return false;
  count = static_cast<int32_t>(names->size());
  maximum = session_.playlistMax();
  return true;
}

bool FerrySession::playlistNames(FeryWindow, std::vector<std::string>& names) {
  std::lock_guard lock(call_);
  if (!session_.connected()) return false;
  auto found = playlists_.names();
  if (!found) return false;
  // On failure the caller's vector is left unchanged.
  names = std::move(*found);
  return true;
}

bool FerrySession::fetchPlaylist(const std::string& localFile, const std::string& name,
                                 FeryWindow) {
  std::lock_guard lock(call_);
  return playlists_.fetch(localFile, name);
}

bool FerrySession::storePlaylist(const std::string& localFile, const std::string& name,
                                 bool mustBeNew, FeryWindow) {
  std::lock_guard lock(call_);
  return playlists_.store(localFile, name, mustBeNew);
}

bool FerrySession::renamePlaylist(const std::string& oldName, const std::string& newName,
                                  FeryWindow) {
  std::lock_guard lock(call_);
  return playlists_.rename(oldName, newName);
}

bool FerrySession::deletePlaylist(const std::string& name, FeryWindow) {
  std::lock_guard lock(call_);
  return playlists_.remove(name);
}

// --- security code ------------------------------------------------------------

bool FerrySession::vaultConnect(int32_t port, int32_t transport, bool& codeSet) {
  std::lock_guard lock(call_);
  // The vault works from its own port and transport rather than session_, yet it shares the one
  // lock with every other call.
  return vault_.connect(port, transport, codeSet);
}

bool FerrySession::vaultCheck(const std::string& code) {
  std::lock_guard lock(call_);
  return vault_.check(code);
}

void FerrySession::vaultDisconnect() {
  std::lock_guard lock(call_);
  vault_.disconnect();
}

}  // namespace orin::ferrylink
