#pragma once
// The layout of the music database file and how a file is opened as one.
#include <memory>
#include <stdexcept>
#include <string>

#include "sqlite.h"

namespace orin::shelfdb {

// Stored in PRAGMA user_version; a file with another version is refused.
inline constexpr int64_t kSchemaVersion = 1;

// Role of a category row; the main library and the latest songs exist once.
enum class Role : int64_t { Main = 0, Latest = 1, User = 2 };

// A file that is a valid SQLite database but not a music database of this
// schema version.
class ForeignDatabase : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens path as the music database. A missing file (or an empty database) is
// created with the schema (SQLite discards the write-ahead log an earlier,
// deleted file may have left beside an empty one). A file this
// process cannot write is opened read-only as an unchanging snapshot. Throws
// SqliteError for a damaged file or one that is no database, ForeignDatabase
// for a database of another kind or version.
std::unique_ptr<Connection> openMusicDatabase(const std::string& path);

}  // namespace orin::shelfdb
