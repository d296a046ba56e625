#pragma once
// Finds the MP3 files below a folder, depth first in the order the file
// system lists each folder. Folders reached through symbolic links are
// searched too, but every folder only once: a link cycle or a second link to
// the same folder adds nothing.
#include <atomic>
#include <string>
#include <vector>

namespace orin::musicmgr {

struct FolderSearchResult {
  std::vector<std::string> files;       // paths whose name ends in "mp3", any case
  std::vector<std::string> unreadable;  // folders that could not be listed
  bool cancelled = false;
};

// `cancel`, when given, is checked between entries.
FolderSearchResult findSongFiles(const std::string& folder,
                                 const std::atomic<bool>* cancel = nullptr);

}  // namespace orin::musicmgr
