#pragma once
// A thin layer over the SQLite C API: one connection with a cache of
// prepared statements, statements that reset themselves after use, and a
// transaction that rolls back unless committed. SQLite failures surface as
// SqliteError, which the entry points turn into a zero result.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orin::shelfdb {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  // The (extended) SQLite result code.
  int code() const { return code_; }
  // The file itself is damaged or is no database, as opposed to a failure
  // that may pass (a full disk, a lock held by another process, no access).
  bool damage() const {
    return (code_ & 0xff) == SQLITE_CORRUPT || (code_ & 0xff) == SQLITE_NOTADB;
  }

 private:
  int code_;
};

// A cached prepared statement in use. Bindings start at 1, columns at 0.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, std::string_view text);
  // true while a row is available; false when the statement is done.
  bool step();
  // Runs a statement that yields no rows, then makes it ready for reuse.
  void run();
  // Resets the statement so it can run again with new bindings.
  void reset();

  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) const;

 private:
  void check(int rc) const;
  sqlite3_stmt* stmt_;
};

class Connection {
 public:
  enum class Mode {
    Create,    // create the file when missing
    Existing,  // open an existing file for reading and writing
    Snapshot,  // read a file that cannot be written and that nothing changes
  };
  // Throws SqliteError when the file cannot be opened.
  Connection(const std::string& path, Mode mode);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A statement prepared once per connection and reused. The text is the
  // cache key and must outlive the connection: pass string literals only.
  Statement prepare(std::string_view sql);
  // Runs one or more statements that need no bindings.
  void exec(const char* sql);
  // The single integer a statement such as a PRAGMA yields (a literal, as
  // for prepare).
  int64_t queryInteger(const char* sql);
  int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  bool readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string_view, sqlite3_stmt*> statements_;
};

// BEGIN on construction, ROLLBACK on destruction unless commit() ran.
// A write transaction takes the write lock at once (BEGIN IMMEDIATE).
class Transaction {
 public:
  enum class Kind { Read, Write };
  Transaction(Connection& connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace orin::shelfdb
