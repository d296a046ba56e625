/*
 * Implements the shelf test helpers on two paths to the same file. RawFile is a direct SQLite
 * connection opened read-write on the file the shelf uses, for looking inside it and altering it;
 * it reports every failure as a non-fatal test failure and returns normally. ShelfTest's helpers
 * wrap the DB_ entry points. openShelf sets the filename and both fixed category names before
 * DB_CheckDB. closeShelf unsets the filename and asserts that no -wal file is left. put, paths and
 * categories build or collect SongInfo records and fail the test when a call does not return 1.
 */
#include "shelf_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orin::test {

RawFile::RawFile(const std::string& path) {
  // READWRITE without CREATE makes a missing file an error, so the raw connection never creates a
  // file that the shelf is expected to create itself.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    ADD_FAILURE() << "cannot open " << path;
  // Waits up to 5 seconds for locks held by the shelf's own connection, instead of failing at once
  // with a busy error.
  sqlite3_busy_timeout(db_, 5000);
}

RawFile::~RawFile() { sqlite3_close(db_); }

void RawFile::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    ADD_FAILURE() << sql << ": " << (message ? message : "?");
  // sqlite3_free accepts a null pointer, so this is also correct when the statement succeeded and
  // no message was set.
  sqlite3_free(message);
}

std::string RawFile::value(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    return result;
  }
  // Only the first row's first column is read: no rows or a NULL cell leave the result as "".
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return result;
}

std::string RawFile::dump() {
  std::string text;
  for (const char* sql : {"SELECT * FROM songs ORDER BY id", "SELECT * FROM categories ORDER BY id",
                          "SELECT * FROM entries ORDER BY category_id, position"}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      continue;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // Each cell is followed by '|' and NULL is written as "NULL", so an empty string and a
        // missing value produce different text.
        text += cell ? cell : "NULL";
        text += '|';
      }
      text += '\n';
    }
    sqlite3_finalize(stmt);
  }
  return text;
}

int ShelfTest::openShelf() {
  // The filename and both category names are all set before DB_CheckDB, whose result is returned:
  // 1 when the file opened, 0 when it was refused.
  DB_SetDBFilename(dbPath());
  DB_SetMainDBName(kMain);
  DB_SetLatestDBName(kLatest);
  return DB_CheckDB();
}

void ShelfTest::closeShelf() {
  DB_SetDBFilename("");
  // ASSERT in a void helper returns only from this helper; the calling test keeps running after a
  // failure here.
  ASSERT_FALSE(std::filesystem::exists(dbPath() + "-wal"));
}

SongInfo ShelfTest::song(const std::string& path, const std::string& title) {
  SongInfo s;
  s.path = path;
  s.title = title;
  // Fixed tag values and playable = 1 make two records built from the same path compare equal,
  // apart from the key.
  s.size = 4096;
  s.time = "03:21";
  s.artist = "artist";
  s.album = "album";
  s.genre = "Pop";
  s.playable = 1;
  return s;
}

void ShelfTest::put(const std::string& category, const std::vector<std::string>& songPaths) {
  std::vector<SongInfo> songs;
  for (const auto& p : songPaths) songs.push_back(song(p));
  // The category name is streamed into the failure message so a broken put shows which category it
  // was meant for.
  ASSERT_EQ(DB_PutListInfo(category, songs), 1) << category;
}

std::vector<std::string> ShelfTest::paths(const std::string& category) {
  std::vector<SongInfo> songs;
  EXPECT_EQ(DB_GetListInfo(category, songs), 1) << category;
  std::vector<std::string> result;
  for (const auto& s : songs) result.push_back(s.path);
  return result;
}

std::vector<std::string> ShelfTest::categories() {
  std::vector<std::string> names;
  EXPECT_EQ(DB_GetCategoryList(names), 1);
  return names;
}

}  // namespace orin::test
