#include "schema.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace orin::shelfdb {

namespace {

// PRAGMA application_id of a music database: "Shlf".
constexpr int64_t kApplicationId = 0x53686c66;

// The categories CHECK ties name to role: only user rows (role 2) have a name. The partial unique
// index allows roles 0 and 1 once each, and the final INSERT creates those two fixed rows, which
// checkExisting later counts. Entries are deleted with their category or song.
constexpr const char kCreateSchema[] = R"sql(
CREATE TABLE songs(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  size INTEGER NOT NULL,
  time TEXT NOT NULL,
  artist TEXT NOT NULL,
  album TEXT NOT NULL,
  genre TEXT NOT NULL,
  added_day INTEGER NOT NULL
);
CREATE INDEX songs_by_added ON songs(added_day);

CREATE TABLE categories(
  id INTEGER PRIMARY KEY,
  role INTEGER NOT NULL CHECK(role IN (0, 1, 2)),
  name TEXT UNIQUE CHECK((role = 2) = (name IS NOT NULL)),
  sort_state INTEGER NOT NULL DEFAULT 0,
  text2 TEXT NOT NULL DEFAULT '',
  text3 TEXT NOT NULL DEFAULT '',
  text4 TEXT NOT NULL DEFAULT '',
  is_phone INTEGER NOT NULL DEFAULT 0,
  is_fixed INTEGER NOT NULL DEFAULT 0,
  is_playlist INTEGER NOT NULL DEFAULT 0,
  text5 TEXT NOT NULL DEFAULT '',
  text6 TEXT NOT NULL DEFAULT '',
  names BLOB NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX categories_fixed_once ON categories(role) WHERE role < 2;

CREATE TABLE entries(
  category_id INTEGER NOT NULL REFERENCES categories(id) ON DELETE CASCADE,
  song_id INTEGER NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  playable INTEGER NOT NULL,
  PRIMARY KEY(category_id, song_id)
) WITHOUT ROWID;
CREATE INDEX entries_in_order ON entries(category_id, position, playable);
CREATE INDEX entries_by_song ON entries(song_id);

INSERT INTO categories(role, is_fixed) VALUES (0, 1), (1, 1);
)sql";

void createSchema(Connection& db) {
  // Set before the transaction opens, since SQLite cannot switch into WAL mode while a transaction
  // is active; the mode is stored in the file.
  db.exec("PRAGMA journal_mode=WAL");
  // Schema, id and version are committed together, so an interrupted creation rolls back to a file
  // that isEmptyDatabase still treats as new.
  Transaction transaction(db, Transaction::Kind::Write);
  db.exec(kCreateSchema);
  db.exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
  db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  transaction.commit();
}

bool isEmptyDatabase(Connection& db) {
  return db.queryInteger("SELECT count(*) FROM sqlite_schema") == 0 &&
         db.queryInteger("PRAGMA user_version") == 0 &&
         db.queryInteger("PRAGMA application_id") == 0;
}

// The first problem the check finds, or "" when it finds none.
std::string firstProblem(Connection& db, Check check) {
  Statement run =
      db.prepare(check == Check::Full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)");
  // A check that yields no row counts as a problem rather than as "ok"; reset frees the cached
  // statement for its next use.
  std::string result = run.step() ? run.text(0) : "no answer";
  run.reset();
  return result == "ok" ? std::string() : result;
}

void checkExisting(Connection& db, Check check) {
  // Id and version are compared before the integrity check runs, so a foreign file is refused
  // without being scanned.
  if (db.queryInteger("PRAGMA application_id") != kApplicationId)
    throw ForeignDatabase("not a music database");
  if (db.queryInteger("PRAGMA user_version") != kSchemaVersion)
    throw ForeignDatabase("music database of another schema version");
  std::string problem = firstProblem(db, check);
  if (!problem.empty()) throw DamagedDatabase("damaged: " + problem);
  Statement fixed = db.prepare("SELECT count(*) FROM categories WHERE role < ?");
  // Counts the Main and Latest rows; the partial unique index allows at most one of each, so any
  // count other than 2 means a fixed row is missing.
  fixed.bind(1, roleNumber(Role::User));
  const int64_t fixedCount = fixed.step() ? fixed.integer(0) : 0;
  fixed.reset();
  if (fixedCount != 2) throw ForeignDatabase("the main library or the latest songs are missing");
  // A Snapshot connection is read-only, so the journal mode is only set on writable ones.
  if (!db.readOnly()) db.exec("PRAGMA journal_mode=WAL");
}

}  // namespace

bool isDamage(const std::exception& error) {
  // ForeignDatabase derives from DamagedDatabase, so a foreign file also counts as damage here.
  if (dynamic_cast<const DamagedDatabase*>(&error)) return true;
  const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
  return sqlite && sqlite->damage();
}

void reportDamage(Connection& db, const std::string& what) {
  std::string problem = firstProblem(db, Check::Full);
  // Falls back to the caller's text when the full check finds nothing, so the message always names
  // a cause.
  throw DamagedDatabase("damaged: " + (problem.empty() ? what : problem));
}

std::unique_ptr<Connection> openMusicDatabase(const std::string& path, Check check) {
  std::error_code error;
  bool exists = std::filesystem::exists(path, error);
  if (error) throw SqliteError(SQLITE_CANTOPEN, "cannot reach " + path + ": " + error.message());
  // A clean close removes the write-ahead log; one left behind means a
  // session ended without closing (or another one is still open).
  if (exists && std::filesystem::exists(path + "-wal", error)) check = Check::Full;
  // Example: an existing file without write permission opens as Snapshot (read-only, immutable),
  // and a missing file opens as Create.
  Connection::Mode mode = !exists                           ? Connection::Mode::Create
                          : access(path.c_str(), W_OK) == 0 ? Connection::Mode::Existing
                                                            : Connection::Mode::Snapshot;
  auto db = std::make_unique<Connection>(path, mode);
  db->exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY");
  // The first read fails for a file that is not a database.
  if (isEmptyDatabase(*db)) {
    createSchema(*db);
  } else {
    checkExisting(*db, check);
  }
  return db;
}

}  // namespace orin::shelfdb
