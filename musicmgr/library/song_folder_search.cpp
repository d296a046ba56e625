/*
 * Walks a folder tree depth first, following symbolic links, and collects the regular files whose
 * name passes hasMp3Ending. One FolderSearch shares a result and a set of visited (device, inode)
 * pairs across its recursive calls. Each folder is therefore listed at most once, and a cancel
 * seen deep in the tree stops every level.
 */
#include "song_folder_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

#include "song_rules.h"

namespace orin::musicmgr {

namespace {

class FolderSearch {
 public:
  FolderSearch(FolderSearchResult& result, const std::atomic<bool>* cancel)
      : result_(result), cancel_(cancel) {}

  void search(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      result_.unreadable.push_back(folder);
      return;
    }
    // A folder already reached, compared by device and inode, is skipped silently; this ends link
    // cycles.
    if (!visited_.insert({status.st_dev, status.st_ino}).second) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
      result_.unreadable.push_back(folder);
      return;
    }
    // "/music" and "/music/" both give the prefix "/music/".
    std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    while (dirent* entry = ::readdir(dir.get())) {
      if (cancel_ && cancel_->load()) {
        result_.cancelled = true;
        return;
      }
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = prefix + name;
      unsigned char type = entry->d_type;
      // Links and entries of unknown type are resolved with stat, which follows links, to decide
      // between folder and file.
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) continue;  // a dangling link
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        search(path);
        // A cancel inside a nested folder stops this folder's listing too.
        if (result_.cancelled) return;
      } else if (type == DT_REG && hasMp3Ending(name)) {
        result_.files.push_back(std::move(path));
      }
    }
  }

 private:
  FolderSearchResult& result_;
  const std::atomic<bool>* cancel_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

FolderSearchResult findSongFiles(const std::string& folder, const std::atomic<bool>* cancel) {
  FolderSearchResult result;
  FolderSearch(result, cancel).search(folder);
  return result;
}

}  // namespace orin::musicmgr
