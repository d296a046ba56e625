#pragma once
// Adding song files to a library of the music database: tags read, songs
// stored in batches, ticks and the latest songs brought up to date. Runs on
// any thread; nothing here shows a window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orin/shelfdb/records.h"

namespace orin::musicmgr {

class TagService;

struct SongAddContext {
  std::string latestName;      // name of the latest-songs category
  std::string latestSongDate;  // its date setting (8 digits or empty)
  int32_t latestSongCount = 100;
  // Measures a song whose tags give no play time (seconds; below 1 = cannot
  // be played). Without it such a song cannot be played.
  std::function<int(const std::string& path)> measureSeconds;
};

struct SongAddResult {
  bool ok = true;  // every database call succeeded
  bool cancelled = false;
  bool latestRebuilt = false;   // the latest songs were rebuilt: the modify flag is done with
  std::vector<SongInfo> added;  // stored, in request order, keys set
  std::vector<std::string> unreadable;  // tags could not be read
  std::vector<std::string> unplayable;  // no play time of a second or more
};

// The song record of a file as the library stores it, or false when its tags
// cannot be read (unplayable set when they can but it has no play time).
bool songInfoOfFile(TagService& tags, const std::string& path, const SongAddContext& context,
                    SongInfo& song, bool& unplayable);

class SongAdder {
 public:
  SongAdder(TagService& tags, SongAddContext context);

  // Paths already in the target, or given twice, are skipped silently. Songs
  // are stored in batches (the next batch's tags are read on a second thread
  // meanwhile, so `progress` is called there), and a cancelled add keeps
  // every song read before it stopped; after the last batch exactly the
  // ticked songs of the target (the earlier ones and the new ones) are
  // stored as ticked.
  SongAddResult AddFilesToLibrary(
      const std::vector<std::string>& paths, const std::string& target,
      const std::atomic<bool>* cancel = nullptr,
      const std::function<void(size_t done, size_t total)>& progress = {});

  static constexpr size_t kBatchSize = 256;

 private:
  TagService& tags_;
  SongAddContext context_;
};

}  // namespace orin::musicmgr
