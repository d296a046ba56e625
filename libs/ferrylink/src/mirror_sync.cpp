#include "mirror_sync.h"

#include "ferry_debug.h"
#include "local_files.h"
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

constexpr uint64_t kMaxIndexBytes = 256 << 20;
constexpr int kMaxFolderDepth = 8;

using SongList = std::vector<std::pair<fs::path, uint64_t>>;  // relative path, size

class MirrorSync {
 public:
  MirrorSync(PhoneSession& session, SongTags& tags) : session_(session), tags_(tags) {}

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
    std::vector<std::set<std::string>> keep(memories.size());
    for (IndexEntry& e : *entries) {
      auto relative = safeRelativePath(e.path);
      auto index = session_.memoryOfCapability(e.memory);
      if (!relative || !index) {
        debug("unusable song name in the media index skipped");
        continue;
      }
      fs::path file = memories[*index].mirror / *relative;
      if (!writeMirrorFile(file, e.size)) return false;
      keep[*index].insert(file.string());
      tags_.set(file, {e.title, e.artist, e.album, e.genre, e.durationMs});
    }
    for (size_t i = 0; i < memories.size(); ++i) prune(memories[i], keep[i]);
    return true;
  }

  bool fromListings() {
    for (size_t i = 0; i < session_.memories().size(); ++i) {
      const Memory& memory = session_.memories()[i];
      SongList songs;
      if (!listSongsBelow(memory.info.location, {}, 0, songs)) return false;
      std::set<std::string> keep;
      for (const auto& [relative, size] : songs) {
        fs::path file = memory.mirror / relative;
        std::string folder = memory.info.location;
        if (relative.has_parent_path()) folder += "/" + relative.parent_path().generic_string();
        Bytes head;
        if (!fetchHead(folder, relative.filename().string(), file, size, head)) return false;
        keep.insert(file.string());
        // The tag texts come from the head; the length from the whole size,
        // which the sparse file's zeros would hide from a frame scan.
        SongTag tag = readTagFromFile(file).value_or(SongTag{});
        tag.durationMs = estimateDurationMs(head, size);
        tags_.set(file, tag);
      }
      prune(memory, keep);
    }
    return true;
  }

 private:
  bool listSongsBelow(const std::string& phoneFolder, const fs::path& relative, int depth,
                      SongList& songs) {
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

  bool fetchHead(const std::string& phoneFolder, const std::string& name,
                 const fs::path& mirrorFile, uint64_t size, Bytes& head) {
    if (!session_.check(session_.client().setPathAbsolute(phoneFolder))) return false;
    uint64_t wanted = kMaxSongHeadBytes;
    Outcome outcome = session_.client().get(name, "", [&](const uint8_t* data, size_t n, uint64_t) {
      head.insert(head.end(), data, data + n);
      if (head.size() >= 10) wanted = songHeadBytes(head);
      return head.size() < wanted;
    });
    if (!session_.check(outcome)) return false;
    if (head.size() > wanted) head.resize(static_cast<size_t>(wanted));
    return writeMirrorFile(mirrorFile, size, head);
  }

  void prune(const Memory& memory, const std::set<std::string>& keep) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(memory.mirror, ec), end; !ec && it != end;
         it.increment(ec)) {
      // The external memory's mirror may lie below the internal one's root
      // folder but never below its song folder; skip it all the same.
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        for (const Memory& other : session_.memories())
          if (&other != &memory && other.mirror == it->path()) it.disable_recursion_pending();
        continue;
      }
      if (!keep.contains(it->path().string())) stale.push_back(it->path());
    }
    for (const fs::path& file : stale) {
      fs::remove(file, ec);
      tags_.erase(file);
    }
  }

  PhoneSession& session_;
  SongTags& tags_;
};

}  // namespace

bool mirrorPhoneSongs(PhoneSession& session, SongTags& tags) {
  MirrorSync sync(session, tags);
  return session.hasMediaIndex() ? sync.fromIndex() : sync.fromListings();
}

}  // namespace orin::ferrylink
