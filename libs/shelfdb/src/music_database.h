#pragma once
// The operations behind the DB_ entry points on one open music database.
// Each public call runs in one transaction: it either completes or changes
// nothing. Refusals return false; SQLite failures throw SqliteError, and a
// file found damaged on the way (a path index that disagrees with its table,
// a write that changed another number of rows than it must) throws
// DamagedDatabase.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orin/shelfdb/records.h"
#include "schema.h"
#include "sqlite.h"

namespace orin::shelfdb {

class MusicDatabase {
 public:
  MusicDatabase(std::unique_ptr<Connection> connection, std::string mainName,
                std::string latestName);

  void setMainName(std::string name) { mainName_ = std::move(name); }
  void setLatestName(std::string name) { latestName_ = std::move(name); }
  // Renames user categories that carry the name of the main library or of
  // the latest songs, so that every category stays reachable by name.
  void resolveNameClashes();

  bool categoryList(std::vector<std::string>& names);
  bool createCategory(const std::string& name);
  bool deleteCategory(const std::string& name);
  bool categoryInfo(const std::string& name, LibraryItem& item);
  bool setCategoryInfo(const std::string& oldName, const LibraryItem& item);

  bool listInfo(const std::string& name, std::vector<SongInfo>& songs);
  bool putListInfo(const std::string& name, std::vector<SongInfo>& songs);
  bool deleteListInfo(const std::string& name, const std::vector<SongInfo>& songs);
  bool modifyListInfo(const std::string& name, const SongInfo& song);
  bool setPlayable(const std::string& name, const std::vector<std::string>& paths);
  bool setViewOrder(const std::string& name, const std::vector<std::string>& paths);
  bool hasCategory(const std::string& name);
  bool rebuildLatest(const std::string& date, int32_t count);

 private:
  struct Category {
    int64_t id;
    Role role;
  };

  std::optional<Category> findCategory(const std::string& name);
  std::optional<int64_t> userCategoryId(const std::string& name);
  int64_t fixedCategoryId(Role role);
  bool nameTaken(const std::string& name);
  bool hasNameClash();
  // The song with this path, its index entry checked against the table row.
  // A path not found is remembered for confirmMissed.
  std::optional<int64_t> songId(const std::string& path);
  // Scans the table for the paths the index did not find since the last
  // confirmation; any of them there means the index is damaged.
  void confirmMissed();
  // A write transaction with no paths missed yet.
  Transaction beginWrite();
  // Confirms the paths missed, then commits.
  void commit(Transaction& transaction);
  // The last statement must have changed exactly one row.
  void expectOneChange(const char* what);
  // Adds the song to the songs table when its path is new; returns its id
  // and whether it was added.
  std::pair<int64_t, bool> storeSong(const SongInfo& song, int64_t addedDay);
  // Appends an entry at position; false when the song is already there.
  bool appendEntry(int64_t categoryId, int64_t songId, int64_t position, int32_t playable);
  int64_t nextPosition(int64_t categoryId);

  std::unique_ptr<Connection> db_;
  std::string mainName_;
  std::string latestName_;
  int64_t mainId_;
  int64_t latestId_;
  std::vector<std::string> missed_;
};

}  // namespace orin::shelfdb
