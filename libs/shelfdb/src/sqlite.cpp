/*
 * Wraps the SQLite C API. Connection opens the file and caches one prepared statement per SQL
 * text; Statement borrows a cached handle and resets it when destroyed, so each use starts with no
 * leftover row or bindings. Failures become SqliteError carrying the extended code and message.
 * Transaction brackets work with BEGIN and COMMIT and rolls back in its destructor unless commit
 * ran. A Statement must not outlive its Connection, whose destructor finalizes every cached
 * handle.
 */
#include "sqlite.h"

#include <cctype>

namespace orin::shelfdb {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc) {
  // With a handle, the extended code and message come from the connection; without one, they come
  // from rc alone.
  throw SqliteError(db ? sqlite3_extended_errcode(db) : rc,
                    db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

Statement::~Statement() { reset(); }

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Bindings are cleared as well, so a reused cached statement never runs with values left from an
  // earlier caller.
  sqlite3_clear_bindings(stmt_);
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(stmt_), rc);
}

Statement& Statement::bind(int index, int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error text is read before reset() clears it.
  sqlite3* db = sqlite3_db_handle(stmt_);
  SqliteError error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::run() {
  // Steps until done and discards any rows.
  while (step()) {
  }
  reset();
}

std::string Statement::text(int column) const {
  auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A NULL column yields an empty string. The byte count is read after the text so that it
  // measures the UTF-8 form just returned.
  if (!data) return {};
  return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

namespace {

// A file name as an SQLite URI, every byte but the plain ones escaped.
std::string fileUri(const std::string& path, const char* query) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Example: "/a b" becomes "file:/a%20b"; '?' and '#' are escaped too, so a path cannot add its
  // own URI query.
  for (unsigned char c : path) {
    if (isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + query;
}

}  // namespace

Connection::Connection(const std::string& path, Mode mode) {
  // EXRESCODE returns extended result codes, which SqliteError::damage masks down to the primary
  // code.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  std::string name = path;
  switch (mode) {
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::Existing: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Snapshot:
      // A write-ahead-log database is otherwise unreadable where its shared
      // memory file cannot be created.
      flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      name = fileUri(path, "?immutable=1");
      break;
  }
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    SqliteError error(db_ ? sqlite3_extended_errcode(db_) : rc,
                      db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before
    // throwing.
    sqlite3_close(db_);
    db_ = nullptr;
    throw error;
  }
  // Waits up to 2000 ms for another connection's lock before a call fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 2000);
}

Connection::~Connection() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Statement Connection::prepare(std::string_view sql) {
  // A cache hit returns the same handle, so two live Statements from one text share state; one
  // must be finished before the other steps.
  auto found = statements_.find(sql);
  if (found != statements_.end()) return Statement(found->second);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  // The key views the caller's text, which is always a string literal.
  statements_.emplace(sql, stmt);
  return Statement(stmt);
}

void Connection::exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // sqlite3_exec allocates the message, so it is freed here after being copied.
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(rc, text);
  }
}

int64_t Connection::queryInteger(const char* sql) {
  Statement statement = prepare(sql);
  // A statement that yields no row gives 0.
  int64_t value = statement.step() ? statement.integer(0) : 0;
  statement.reset();
  return value;
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  // IMMEDIATE takes the write lock at BEGIN, so any lock wait or busy failure happens there rather
  // than at the first write.
  connection_.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    connection_.exec("ROLLBACK");
  } catch (const SqliteError&) {
    // SQLite has already rolled back after some errors; nothing is left open.
  }
}

void Transaction::commit() {
  connection_.exec("COMMIT");
  // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still issues
  // ROLLBACK.
  open_ = false;
}

}  // namespace orin::shelfdb
