/*
 * Reads the tags of song files and stores the songs that are new to a library of the database in
 * batches of kBatchSize. The tags of the next batch are read while the current batch is stored.
 * songInfoOfFile turns one file into a SongInfo, using the context hook to measure play time when
 * the tags give none. AddFilesToLibrary first loads the target's songs so that known paths are
 * skipped and their ticks are kept. It then stores each batch, and finally writes the full ticked
 * list and, for the latest-songs category, rebuilds that table.
 */
#include "song_adder.h"

#include <future>
#include <unordered_set>

#include "genre_table.h"
#include "orin/platform/debug.h"
#include "orin/shelfdb/shelfdb.h"
#include "song_rules.h"
#include "tag_service.h"

namespace orin::musicmgr {

bool songInfoOfFile(TagService& tags, const std::string& path, const SongAddContext& context,
                    SongInfo& song, bool& unplayable) {
  unplayable = false;
  const TagRecord* record = nullptr;
  // A nonzero return or a null record means the tags are unreadable; unplayable stays false so the
  // caller files the path under unreadable.
  if (tags.ReadTags(path, &record) != 0 || !record) return false;
  int seconds = record->length;
  // Measuring happens only when the tags give zero seconds; a negative tag length skips the hook
  // and is treated as unplayable below.
  if (seconds == 0 && context.measureSeconds) seconds = context.measureSeconds(path);
  if (seconds < 1) {
    unplayable = true;
    return false;
  }
  // Resetting the record drops any field left from an earlier use of the same SongInfo; the key
  // stays invalid until the database sets it.
  song = SongInfo{};
  song.key = kInvalidSongKey;
  song.path = path;
  song.title = record->title;
  song.artist = record->artist;
  song.album = record->album;
  // A genre number at or past kGenreCount gives an empty genre instead of a table lookup.
  song.genre = record->genreNumber < kGenreCount ? genreName(record->genreNumber) : "";
  song.size = record->size;
  song.time = songTimeText(seconds);
  song.playable = 1;
  return true;
}

SongAdder::SongAdder(TagService& tags, SongAddContext context)
    : tags_(tags), context_(std::move(context)) {}

namespace {

// Songs read from a run of the request, up to one batch.
struct ReadBatch {
  std::vector<SongInfo> songs;
  std::vector<std::string> unreadable, unplayable;
  size_t next = 0;  // where the following batch starts
  bool cancelled = false;
};

}  // namespace

SongAddResult SongAdder::AddFilesToLibrary(const std::vector<std::string>& paths,
                                           const std::string& target,
                                           const std::atomic<bool>* cancel,
                                           const std::function<void(size_t, size_t)>& progress) {
  SongAddResult result;
  std::vector<SongInfo> existing;
  if (!DB_GetListInfo(target, existing)) {
    result.ok = false;
    return result;
  }
  // known starts with the target's paths, and the insert in readBatch adds every path seen, so a
  // path given twice is read once.
  std::unordered_set<std::string> known;
  std::vector<std::string> ticked;
  for (const SongInfo& song : existing) {
    known.insert(song.path);
    // ticked starts with the target's playable songs so the final tick write keeps them; new songs
    // are appended only once they are stored.
    if (song.playable) ticked.push_back(song.path);
  }

  // Reads from `from` until a batch is full; only one read runs at a time.
  auto readBatch = [&](size_t from) {
    ReadBatch batch;
    size_t i = from;
    // Skipped and failed paths don't count toward the batch, so a batch may scan more than
    // kBatchSize paths.
    for (; i < paths.size() && batch.songs.size() < kBatchSize; ++i) {
      if (progress) progress(i, paths.size());
      if (cancel && cancel->load()) {
        batch.cancelled = true;
        break;
      }
      if (!known.insert(paths[i]).second) continue;
      SongInfo song;
      bool unplayable = false;
      if (songInfoOfFile(tags_, paths[i], context_, song, unplayable))
        batch.songs.push_back(std::move(song));
      else
        (unplayable ? batch.unplayable : batch.unreadable).push_back(paths[i]);
    }
    // next is the first path not yet looked at; on cancel it is the path that saw the cancel.
    batch.next = i;
    return batch;
  };

  // The next batch is read while this one is stored.
  ReadBatch batch = readBatch(0);
  for (;;) {
    bool more = !batch.cancelled && batch.next < paths.size();
    std::future<ReadBatch> following;
    // The next read is launched only after this batch's read has returned, so known and progress
    // are never used by two reads at once.
    if (more) following = std::async(std::launch::async, readBatch, batch.next);
    result.unreadable.insert(result.unreadable.end(), batch.unreadable.begin(),
                             batch.unreadable.end());
    result.unplayable.insert(result.unplayable.end(), batch.unplayable.begin(),
                             batch.unplayable.end());
    result.cancelled = batch.cancelled;
    if (!batch.songs.empty()) {
      // After a failed store, ok is false, so none of this batch moves into added or ticked.
      if (!DB_PutListInfo(target, batch.songs)) result.ok = false;
      for (SongInfo& song : batch.songs) {
        if (!result.ok) break;
        ticked.push_back(song.path);
        result.added.push_back(std::move(song));
      }
    }
    if (!more) break;
    // get() runs before the ok check so the running read is always joined before returning.
    batch = following.get();
    if (!result.ok) break;
  }
  if (progress && !result.cancelled) progress(paths.size(), paths.size());
  // When nothing was added, the ticks and the latest-songs table are left untouched.
  if (result.added.empty()) return result;

  if (!DB_SetPlayalbeInfo(target, ticked)) result.ok = false;
  if (target == context_.latestName) {
    if (DB_ReparseRecentlyTable(context_.latestSongDate, context_.latestSongCount)) {
      result.latestRebuilt = true;
    } else {
      platform::OutputDebugString("\nLatest Song renewal failed !!!");
      result.ok = false;
    }
  }
  return result;
}

}  // namespace orin::musicmgr
