/*
 * Rebuilds each memory's mirror folder from the phone. When the phone offers a media index it is
 * fetched in one GET; otherwise the song folders are listed and each song's head is fetched. Each
 * song that fits and can be written becomes a mirror file of its full size with a tag entry. A
 * record per mirror folder lists the files the last mirror made, and after mirroring, recorded
 * files the phone no longer has are removed and the record is rewritten.
 */
#include "mirror_sync.h"

#include <cstdio>

#include "ferry_debug.h"
#include "local_files.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/paths.h"
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

// Caps on the media index fetched from the phone, on a record file, and on folder nesting below a
// song folder.
constexpr uint64_t kMaxIndexBytes = 256 << 20;
constexpr uint64_t kMaxRecordBytes = 256 << 20;
constexpr int kMaxFolderDepth = 8;

using SongList = std::vector<std::pair<fs::path, uint64_t>>;  // relative path, size

// The record of the files the mirror made in one mirror folder, kept in the
// suite's data folder across sessions: pruning removes only those, never a
// file the user put there.
fs::path recordFileOf(const fs::path& mirror) {
  // The name depends only on the normalized folder path, so the same mirror folder finds the same
  // record in every session.
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the folder's path
  for (unsigned char c : mirror.lexically_normal().string()) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  snprintf(name, sizeof name, "mirror-%016llx.list", static_cast<unsigned long long>(hash));
  return platform::homeDir() / "ferrylink" / name;
}

std::set<std::string> loadRecord(const fs::path& mirror) {
  std::set<std::string> files;
  auto text = readSmallFile(recordFileOf(mirror), kMaxRecordBytes);
  if (!text) return files;
  // One path per line. A last line without a line feed still counts, and empty lines are skipped.
  for (size_t start = 0, end; start < text->size(); start = end + 1) {
    end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    if (end > start) files.insert(text->substr(start, end - start));
  }
  return files;
}

void saveRecord(const fs::path& mirror, const std::set<std::string>& files) {
  fs::path record = recordFileOf(mirror);
  std::error_code ec;
  fs::create_directories(record.parent_path(), ec);
  std::string text;
  for (const std::string& file : files) text += file + '\n';
  // A record that cannot be saved is only logged. The mirror itself stands, and the next prune
  // works from whatever record was there before.
  if (ec || platform::writeFileAtomically(record, text, 0600) != platform::kErrorSuccess)
    debug("cannot keep the record of the mirror's files in " + record.string());
}

class MirrorSync {
 public:
  MirrorSync(PhoneSession& session, SongTags& tags) : session_(session), tags_(tags) {}

  // Checked before anything is written, so no mirror file lands outside the root through a link.
  bool mirrorsAreSafe() const {
    for (const Memory& memory : session_.memories()) {
      if (leavesFolder(session_.root(), memory.mirror)) {
        debug("mirror folder reached through a symbolic link: " + memory.mirror.string());
        return false;
      }
    }
    return true;
  }

  bool fromIndex() {
    std::string text;
    if (!session_.check(session_.client().getText(kTypeMediaIndex, text, kMaxIndexBytes)))
      return false;
    auto entries = parseMediaIndex(text);
    if (!entries) {
      debug("malformed media index");
      return false;
    }
    const auto& memories = session_.memories();
    // These are kept per memory: the mirror files to spare from pruning, and the sizes counted so
    // far against that memory's total.
    std::vector<std::set<std::string>> keep(memories.size());
    std::vector<uint64_t> declared(memories.size(), 0);
    for (IndexEntry& e : *entries) {
      // Index paths and memory numbers come from the phone. A path that is not a safe relative
      // one, or a number matching no memory, is skipped.
      auto relative = safeRelativePath(e.path);
      auto index = session_.memoryOfCapability(e.memory);
      if (!relative || !index) {
        debug("unusable song name in the media index skipped");
        continue;
      }
      if (!fits(memories[*index], declared[*index], e.size)) continue;
      fs::path file = memories[*index].mirror / *relative;
      // Kept before writing, so a file that cannot be written now is not pruned as though the
      // phone had lost it.
      keep[*index].insert(file.string());
      if (!writeMirrorFile(file, e.size)) {
        debug("mirror file cannot be written, song skipped: " + file.string());
        continue;
      }
      tags_.set(file, {e.title, e.artist, e.album, e.genre, e.durationMs});
    }
    // Pruning waits until the whole index has been gone through.
    for (size_t i = 0; i < memories.size(); ++i) prune(memories[i], keep[i]);
    return true;
  }

  bool fromListings() {
    for (size_t i = 0; i < session_.memories().size(); ++i) {
      const Memory& memory = session_.memories()[i];
      SongList songs;
      // A listing that fails ends the whole mirror before this memory is pruned.
      if (!listSongsBelow(memory.info.location, {}, 0, songs)) return false;
      std::set<std::string> keep;
      uint64_t declared = 0;
      for (const auto& [relative, size] : songs) {
        if (!fits(memory, declared, size)) continue;
        fs::path file = memory.mirror / relative;
        keep.insert(file.string());
        std::string folder = memory.info.location;
        if (relative.has_parent_path()) folder += "/" + relative.parent_path().generic_string();
        Bytes head;
        if (!fetchHead(folder, relative.filename().string(), head)) {
          // A lost connection ends the mirror. A song that merely cannot be read is skipped, yet
          // it stays in keep, so its earlier mirror file survives.
          if (!session_.connected()) return false;
          debug("song cannot be read, skipped: " + relative.string());
          continue;
        }
        if (!writeMirrorFile(file, size, head)) {
          debug("mirror file cannot be written, song skipped: " + file.string());
          continue;
        }
        // The tag texts come from the head; the length from the whole size,
        // which the head alone would not tell a frame scan.
        SongTag tag = readTagFromHead(head).value_or(SongTag{});
        tag.durationMs = estimateDurationMs(head, size);
        tags_.set(file, tag);
      }
      prune(memory, keep);
    }
    return true;
  }

 private:
  // Whether a song of `size` still fits in what the memory holds, counting
  // the songs before it; a phone that declares more is not believed.
  static bool fits(const Memory& memory, uint64_t& declared, uint64_t size) {
    uint64_t total = memory.info.total;
    // Written so that nothing overflows. Example: total 100, 70 declared, a 40-byte song: 70 > 100
    // - 40 = 60, so the song is skipped and declared stays 70. A total of zero sets no bound.
    if (total && (size > total || declared > total - size)) {
      debug("song larger than the room left in its memory skipped");
      return false;
    }
    declared += size;
    return true;
  }

  bool listSongsBelow(const std::string& phoneFolder, const fs::path& relative, int depth,
                      SongList& songs) {
    // Folders deeper than the cap are passed over without failing the walk.
    if (depth > kMaxFolderDepth) return true;
    auto entries = session_.listFolder(phoneFolder);
    if (!entries) return false;
    for (const ListingEntry& e : *entries) {
      if (!safeComponent(e.name)) {
        debug("unusable name in a folder listing skipped");
        continue;
      }
      if (e.folder) {
        if (!listSongsBelow(phoneFolder + "/" + e.name, relative / e.name, depth + 1, songs))
          return false;
      } else {
        songs.emplace_back(relative / e.name, e.size);
      }
    }
    return true;
  }

  bool fetchHead(const std::string& phoneFolder, const std::string& name, Bytes& head) {
    if (!session_.check(session_.client().setPathAbsolute(phoneFolder))) return false;
    // The head is collected until it reaches wanted. That is kMaxSongHeadBytes at first, then,
    // once 10 bytes are in, whatever songHeadBytes makes of them. The last chunk can overshoot, so
    // the head is cut to wanted after the transfer.
    uint64_t wanted = kMaxSongHeadBytes;
    Outcome outcome = session_.client().get(name, "", [&](const uint8_t* data, size_t n, uint64_t) {
      head.insert(head.end(), data, data + n);
      if (head.size() >= 10) wanted = songHeadBytes(head);
      return head.size() < wanted;
    });
    if (!session_.check(outcome)) return false;
    if (head.size() > wanted) head.resize(static_cast<size_t>(wanted));
    return true;
  }

  // Removes the files an earlier mirror made that the phone no longer has.
  void prune(const Memory& memory, const std::set<std::string>& keep) {
    for (const std::string& file : loadRecord(memory.mirror)) {
      // A recorded path is left alone when it is to be kept, lies outside the mirror folder or
      // behind a link, or lies inside another memory's mirror.
      if (keep.contains(file) || leavesFolder(memory.mirror, file) ||
          insideOtherMirror(memory, file))
        continue;
      std::error_code ec;
      // Only a regular file is removed, but its cached tag is erased either way.
      if (fs::symlink_status(file, ec).type() == fs::file_type::regular) fs::remove(file, ec);
      tags_.erase(file);
    }
    // The record now holds exactly this mirror's kept files.
    saveRecord(memory.mirror, keep);
  }

  // The external memory's mirror may lie below the internal one's root
  // folder but never below its song folder; skip it all the same.
  bool insideOtherMirror(const Memory& memory, const fs::path& file) const {
    for (const Memory& other : session_.memories())
      if (&other != &memory && inside(other.mirror, file)) return true;
    return false;
  }

  PhoneSession& session_;
  SongTags& tags_;
};

}  // namespace

bool mirrorPhoneSongs(PhoneSession& session, SongTags& tags) {
  MirrorSync sync(session, tags);
  if (!sync.mirrorsAreSafe()) return false;
  // The index needs one GET, while listings need a GET per song.
  return session.hasMediaIndex() ? sync.fromIndex() : sync.fromListings();
}

}  // namespace orin::ferrylink
