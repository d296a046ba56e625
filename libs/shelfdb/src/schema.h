#pragma once
// The layout of the music database file and how a file is opened as one.
#include <memory>
#include <stdexcept>
#include <string>

#include "sqlite.h"

namespace orin::shelfdb {

// Stored in PRAGMA user_version; a file with another version is refused.
inline constexpr int64_t kSchemaVersion = 1;

// Role of a category row; the main library and the latest songs exist once
// (the fixed roles, below User).
enum class Role : int64_t { Main = 0, Latest = 1, User = 2 };

// The number a role is stored as.
constexpr int64_t roleNumber(Role role) { return static_cast<int64_t>(role); }

// A file that cannot be used as it is: its contents are inconsistent.
class DamagedDatabase : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is a valid SQLite database but not a music database of this
// schema version.
class ForeignDatabase : public DamagedDatabase {
 public:
  using DamagedDatabase::DamagedDatabase;
};

// Whether a failure means the file is unusable as it is (damaged, no
// database, another kind of database) rather than unreachable for now.
bool isDamage(const std::exception& error);

// How thoroughly an existing file is checked when it is opened.
enum class Check {
  Quick,  // pages and records (PRAGMA quick_check)
  Full,   // also every index against its table (PRAGMA integrity_check)
};

// Opens path as the music database. A missing file (or an empty database) is
// created with the schema (SQLite discards the write-ahead log an earlier,
// deleted file may have left beside an empty one). A file this process cannot
// write is opened read-only as an unchanging snapshot. An existing file is
// checked fully when check says so or when a write-ahead log lies beside it
// (the last session did not close it). Throws DamagedDatabase (or SqliteError
// with damage()) for a file that is damaged, no database or of another kind or
// version; SqliteError for a file that cannot be reached now.
std::unique_ptr<Connection> openMusicDatabase(const std::string& path, Check check);

// Runs the full check on an open database; throws DamagedDatabase with the
// first problem found (or with what when SQLite finds none).
[[noreturn]] void reportDamage(Connection& db, const std::string& what);

}  // namespace orin::shelfdb
