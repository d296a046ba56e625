// The DB_ entry points: one process-wide database, calls serialised by a
// mutex. Failures never leave the library as exceptions: a refusal or an
// error is a zero result, and errors are written to the debug output. Damage
// found by any call closes the database and is kept as its state.
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "music_database.h"
#include "orin/platform/debug.h"
#include "orin/shelfdb/shelfdb.h"
#include "schema.h"

namespace {

using orin::shelfdb::MusicDatabase;

// Process-wide state behind every DB_ call; every field is used only while mutex is held. path and
// both names stay set while no database is open, so DB_CheckDB can reopen with them.
struct Shelf {
  std::mutex mutex;
  std::string path;
  std::string mainName;
  std::string latestName;
  std::unique_ptr<MusicDatabase> database;  // null until DB_CheckDB succeeds
  int32_t state = DB_STATE_CLOSED;
  // Damage was found in this file: the next check reads every index.
  bool suspect = false;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
Shelf& shelf() {
  static Shelf instance;
  return instance;
}

void report(const char* call, const char* what) {
  orin::platform::OutputDebugString(std::string("[SHELFDB] ") + call + " failed: " + what);
}

// A file found damaged is closed, so that no later call works on it.
void noteDamage(Shelf& s) {
  // With the pointer reset, withDatabase answers 0 to every later call. suspect makes the next
  // DB_CheckDB of this file run Check::Full.
  s.database.reset();
  s.state = DB_STATE_DAMAGED;
  s.suspect = true;
}

// Runs work on the open database under the lock; 1 when it succeeds.
template <typename Work>
int32_t withDatabase(const char* call, Work work) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  // No open database (never checked, check failed, or damage found) gives 0 without a log line.
  if (!s.database) return 0;
  try {
    // The bool becomes 1 or 0. An exception that isDamage does not flag leaves the database open
    // and the state unchanged.
    return work(*s.database) ? 1 : 0;
  } catch (const std::exception& error) {
    report(call, error.what());
    if (orin::shelfdb::isDamage(error)) noteDamage(s);
    return 0;
  }
}

}  // namespace

int32_t DB_SetDBFilename(const std::string& path) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  // Always closes, even for the same or an empty path. An empty stored path makes the next
  // DB_CheckDB report DB_STATE_NOT_SET.
  s.database.reset();
  s.state = DB_STATE_CLOSED;
  // suspect survives re-setting the same file, so a file found damaged still gets the full index
  // check.
  if (path != s.path) s.suspect = false;
  s.path = path;
  return path.empty() ? 0 : 1;
}

int32_t DB_SetMainDBName(const std::string& name) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  if (name.empty()) return 0;
  s.mainName = name;
  // An open database takes the new name at once. Whether it equals the latest-songs name is
  // checked only by DB_CheckDB.
  if (s.database) s.database->setMainName(name);
  return 1;
}

int32_t DB_SetLatestDBName(const std::string& name) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  if (name.empty()) return 0;
  s.latestName = name;
  if (s.database) s.database->setLatestName(name);
  return 1;
}

int32_t DB_CheckDB() {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  // Dropped first, so any failure below leaves no database open.
  s.database.reset();
  if (s.path.empty() || s.mainName.empty() || s.latestName.empty() || s.mainName == s.latestName) {
    s.state = DB_STATE_NOT_SET;
    return 0;
  }
  using orin::shelfdb::Check;
  try {
    // Check::Full when damage was recorded for this path, otherwise Check::Quick. The constructor
    // also reads both fixed category ids.
    auto database = std::make_unique<MusicDatabase>(
        orin::shelfdb::openMusicDatabase(s.path, s.suspect ? Check::Full : Check::Quick),
        s.mainName, s.latestName);
    // Renames run before the database is stored in the shelf, so no later call meets a user
    // category hidden behind a fixed name.
    database->resolveNameClashes();
    s.database = std::move(database);
    s.state = DB_STATE_READY;
    // suspect is cleared only after a full success.
    s.suspect = false;
    return 1;
  } catch (const std::exception& error) {
    report("DB_CheckDB", error.what());
    // Damage closes the file and marks it suspect. Any other error becomes DB_STATE_UNAVAILABLE
    // and leaves suspect as it was.
    if (orin::shelfdb::isDamage(error)) {
      noteDamage(s);
    } else {
      s.state = DB_STATE_UNAVAILABLE;
    }
    return 0;
  }
}

int32_t DB_GetDBState() {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  return s.state;
}

int32_t DB_GetCategoryList(std::vector<std::string>& names) {
  return withDatabase("DB_GetCategoryList",
                      [&](MusicDatabase& db) { return db.categoryList(names); });
}

int32_t DB_CreateCategory(const std::string& name) {
  return withDatabase("DB_CreateCategory",
                      [&](MusicDatabase& db) { return db.createCategory(name); });
}

int32_t DB_DeleteCategory(const std::string& name) {
  return withDatabase("DB_DeleteCategory",
                      [&](MusicDatabase& db) { return db.deleteCategory(name); });
}

int32_t DB_GetCategoryInfo(const std::string& name, LibraryItem& item) {
  return withDatabase("DB_GetCategoryInfo",
                      [&](MusicDatabase& db) { return db.categoryInfo(name, item); });
}

int32_t DB_SetCategoryInfo(const std::string& oldName, const LibraryItem& item) {
  return withDatabase("DB_SetCategoryInfo",
                      [&](MusicDatabase& db) { return db.setCategoryInfo(oldName, item); });
}

int32_t DB_GetListInfo(const std::string& name, std::vector<SongInfo>& songs) {
  return withDatabase("DB_GetListInfo",
                      [&](MusicDatabase& db) { return db.listInfo(name, songs); });
}

int32_t DB_PutListInfo(const std::string& name, std::vector<SongInfo>& songs) {
  return withDatabase("DB_PutListInfo",
                      [&](MusicDatabase& db) { return db.putListInfo(name, songs); });
}

int32_t DB_DeleteListInfo(const std::string& name, const std::vector<SongInfo>& songs) {
  return withDatabase("DB_DeleteListInfo",
                      [&](MusicDatabase& db) { return db.deleteListInfo(name, songs); });
}

int32_t DB_ModifyListInfo(const std::string& name, const SongInfo& song) {
  return withDatabase("DB_ModifyListInfo",
                      [&](MusicDatabase& db) { return db.modifyListInfo(name, song); });
}

int32_t DB_SetPlayalbeInfo(const std::string& name, const std::vector<std::string>& paths) {
  return withDatabase("DB_SetPlayalbeInfo",
                      [&](MusicDatabase& db) { return db.setPlayable(name, paths); });
}

int32_t DB_SetListViewInfo(const std::string& name, const std::vector<std::string>& paths) {
  return withDatabase("DB_SetListViewInfo",
                      [&](MusicDatabase& db) { return db.setViewOrder(name, paths); });
}

int32_t DB_ReparseListView(const std::string& name) {
  // Only the name is checked; the stored order needs no rebuilding.
  return withDatabase("DB_ReparseListView",
                      [&](MusicDatabase& db) { return db.hasCategory(name); });
}

int32_t DB_ReparseRecentlyTable(const std::string& date, int32_t count) {
  return withDatabase("DB_ReparseRecentlyTable",
                      [&](MusicDatabase& db) { return db.rebuildLatest(date, count); });
}
