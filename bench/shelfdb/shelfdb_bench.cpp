// Shelfdb against the floor: each operation on a library of 100,000 songs,
// once through the DB_ entry points ("<op>/shelfdb") and once as the same
// database work written directly with SQLite statements ("<op>/raw"). After
// the runs a summary prints each ratio shelfdb / raw.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "orin/shelfdb/shelfdb.h"

namespace {

constexpr int kSongs = 100000;
// Cap on the latest-songs rebuild: at most 30,000 of the 100,000 songs.
constexpr int kLatestCount = 30000;
const std::string kMain = "Library";
const std::string kLatest = "Latest Songs";
const std::string kUserCategory = "Rock";

std::string folder() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "shelfdb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }();
  return path;
}

std::string dbFile() { return folder() + "/vibo.db"; }

// Built once and shared by every benchmark; each path includes its index, so all 100,000 paths are
// distinct, putRaw's conflict clause never fires on a fresh database, and lastId always names the
// row just inserted.
const std::vector<SongInfo>& songs() {
  static const std::vector<SongInfo> all = [] {
    std::vector<SongInfo> list;
    list.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
      SongInfo s;
      std::string n = std::to_string(i);
      s.path = "/home/user/Music/Artist " + std::to_string(i % 997) + "/Album " +
               std::to_string(i % 89) + "/" + n + " - Song title " + n + ".mp3";
      s.title = "Song title " + n;
      s.size = 3000000 + i;
      s.time = "03:" + std::to_string(10 + i % 50);
      s.artist = "Artist " + std::to_string(i % 997);
      s.album = "Album " + std::to_string(i % 89);
      s.genre = "Pop";
      s.playable = 1;
      list.push_back(std::move(s));
    }
    return list;
  }();
  return all;
}

// Copies the paths in songs() order; reversed puts song 99,999 first.
std::vector<std::string> paths(bool reversed) {
  std::vector<std::string> result;
  for (const auto& s : songs()) result.push_back(s.path);
  if (reversed) std::reverse(result.begin(), result.end());
  return result;
}

// Set-up and raw-step failures throw instead of skipping, which ends the whole run with the
// failing step or SQL text as the message.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("benchmark set-up failed: ") + what);
}

// A fresh, empty music database, opened through the library.
void freshDatabase() {
  // Closing the library's connection first lets the file and its WAL and shared-memory files be
  // removed; remove does nothing when one is absent.
  DB_SetDBFilename("");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dbFile() + suffix);
  DB_SetDBFilename(dbFile());
  DB_SetMainDBName(kMain);
  DB_SetLatestDBName(kLatest);
  check(DB_CheckDB() == 1, "DB_CheckDB");
}

// A fresh database holding every song in the main library and in one user
// category, opened through the library.
void fullDatabase() {
  freshDatabase();
  // A copy, so the shared songs() list is never changed by the call; getShelfdb's size check
  // requires the main library to hold all 100,000 songs afterwards as well.
  std::vector<SongInfo> all = songs();
  check(DB_CreateCategory(kUserCategory) == 1, "DB_CreateCategory");
  check(DB_PutListInfo(kUserCategory, all) == 1, "DB_PutListInfo");
}

// The same file opened with a plain connection, set up as the library sets
// up its own; the library's connection is closed first.
class Raw {
 public:
  // Opened READWRITE without CREATE, so the database file must already exist, as freshDatabase and
  // fullDatabase ensure.
  Raw() {
    DB_SetDBFilename("");
    check(sqlite3_open_v2(dbFile().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
          "open");
    exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY");
  }
  ~Raw() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  void exec(const char* sql) {
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
  }
  // Statements are cached by the address of the SQL text, not by its contents, so a string literal
  // at one call site is prepared once even when it is requested every iteration, as latestRaw
  // does; pass literals, not built strings.
  sqlite3_stmt* stmt(const char* sql) {
    sqlite3_stmt*& s = statements_[sql];
    if (!s) check(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK, sql);
    return s;
  }
  // SQLITE_STATIC tells SQLite not to copy the text, so the string must stay alive and unchanged
  // until the statement is stepped or rebound.
  void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  // The reset after each step lets the statement run again; bound values stay in place until they
  // are rebound.
  void done(sqlite3_stmt* s) {
    check(sqlite3_step(s) == SQLITE_DONE, "step");
    sqlite3_reset(s);
  }
  sqlite3_int64 lastId() { return sqlite3_last_insert_rowid(db_); }
  int changes() { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// A NULL column gives an empty string; the length from sqlite3_column_bytes, read after
// sqlite3_column_text, keeps any embedded NUL.
std::string text(sqlite3_stmt* s, int column) {
  auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return data ? std::string(data, sqlite3_column_bytes(s, column)) : std::string();
}

// ---- adding every song to the main library

void putShelfdb(benchmark::State& state) {
  for (auto _ : state) {
    // Untimed: a new empty database and a fresh copy of the songs, so each timed put starts from
    // nothing.
    state.PauseTiming();
    freshDatabase();
    std::vector<SongInfo> all = songs();
    state.ResumeTiming();
    check(DB_PutListInfo(kMain, all) == 1, "DB_PutListInfo");
  }
}

void putRaw(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    freshDatabase();
    std::vector<SongInfo> all = songs();
    // Constructing Raw closes the library's connection, so only this connection's work is timed.
    Raw raw;
    state.ResumeTiming();
    raw.exec("BEGIN IMMEDIATE");
    // In these statements category id 1 is the main library, and latestRaw uses 2 for the latest
    // songs.
    sqlite3_stmt* song = raw.stmt(
        "INSERT INTO songs(path, title, size, time, artist, album, genre, added_day) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 20260101) ON CONFLICT(path) DO NOTHING");
    sqlite3_stmt* entry = raw.stmt(
        "INSERT INTO entries(category_id, song_id, position, playable) VALUES (1, ?, ?, ?)");
    int position = 0;
    // Each song row is inserted, then its new rowid is linked into the main library at the next
    // position (0, 1, 2 and so on) and stored back as the song's key.
    for (SongInfo& s : all) {
      raw.bindText(song, 1, s.path);
      raw.bindText(song, 2, s.title);
      // Sizes run from 3,000,000 to 3,099,999, which fits an int.
      sqlite3_bind_int(song, 3, s.size);
      raw.bindText(song, 4, s.time);
      raw.bindText(song, 5, s.artist);
      raw.bindText(song, 6, s.album);
      raw.bindText(song, 7, s.genre);
      raw.done(song);
      sqlite3_int64 id = raw.lastId();
      sqlite3_bind_int64(entry, 1, id);
      sqlite3_bind_int(entry, 2, position++);
      sqlite3_bind_int(entry, 3, s.playable);
      raw.done(entry);
      s.key = std::to_string(id);
    }
    raw.exec("COMMIT");
  }
}

// ---- reading the main library

void getShelfdb(benchmark::State& state) {
  // Set up once outside the loop, since reading leaves the database unchanged.
  fullDatabase();
  for (auto _ : state) {
    std::vector<SongInfo> list;
    check(DB_GetListInfo(kMain, list) == 1 && list.size() == kSongs, "DB_GetListInfo");
    benchmark::DoNotOptimize(list.data());
  }
}

void getRaw(benchmark::State& state) {
  fullDatabase();
  Raw raw;
  sqlite3_stmt* s = raw.stmt(
      "SELECT s.id, s.path, s.title, s.size, s.time, s.artist, s.album, s.genre, e.playable "
      "FROM entries e JOIN songs s ON s.id = e.song_id WHERE e.category_id = 1 ORDER BY "
      "e.position");
  for (auto _ : state) {
    std::vector<SongInfo> list;
    // Rows arrive in entry position order; the statement is prepared once and reset after each
    // full read so the next iteration starts again at the first row.
    while (sqlite3_step(s) == SQLITE_ROW) {
      SongInfo& song = list.emplace_back();
      song.key = std::to_string(sqlite3_column_int64(s, 0));
      song.path = text(s, 1);
      song.title = text(s, 2);
      song.size = sqlite3_column_int(s, 3);
      song.time = text(s, 4);
      song.artist = text(s, 5);
      song.album = text(s, 6);
      song.genre = text(s, 7);
      song.playable = sqlite3_column_int(s, 8);
    }
    sqlite3_reset(s);
    check(list.size() == kSongs, "raw list");
    benchmark::DoNotOptimize(list.data());
  }
}

// ---- storing a full reordering of the main library (alternately reversed
// and forward, so every run moves every song)

void reorderShelfdb(benchmark::State& state) {
  fullDatabase();
  // Alternates reversed and forward orders: with 100,000 songs no index i equals 99,999 - i, so
  // every song moves each run, for example song 0 from position 0 to 99,999 and back.
  const std::vector<std::string> orders[] = {paths(true), paths(false)};
  int turn = 0;
  for (auto _ : state)
    check(DB_SetListViewInfo(kMain, orders[turn++ % 2]) == 1, "DB_SetListViewInfo");
}

void reorderRaw(benchmark::State& state) {
  fullDatabase();
  Raw raw;
  const std::vector<std::string> orders[] = {paths(true), paths(false)};
  int turn = 0;
  sqlite3_stmt* move = raw.stmt(
      "UPDATE entries SET position = ? WHERE category_id = 1 AND song_id = (SELECT id FROM songs "
      "WHERE path = ?)");
  for (auto _ : state) {
    raw.exec("BEGIN IMMEDIATE");
    int position = 0;
    // One UPDATE per path, each looking up the song id by path, all inside one transaction per
    // iteration.
    for (const std::string& path : orders[turn++ % 2]) {
      sqlite3_bind_int(move, 1, position++);
      raw.bindText(move, 2, path);
      raw.done(move);
    }
    raw.exec("COMMIT");
  }
}

// ---- rebuilding the latest songs

void latestShelfdb(benchmark::State& state) {
  fullDatabase();
  for (auto _ : state)
    check(DB_ReparseRecentlyTable("20000101", kLatestCount) == 1, "DB_ReparseRecentlyTable");
}

void latestRaw(benchmark::State& state) {
  fullDatabase();
  Raw raw;
  for (auto _ : state) {
    raw.exec("BEGIN IMMEDIATE");
    // The stmt call inside the loop returns the cached statement, so each SQL text is prepared
    // only once.
    raw.done(raw.stmt("DELETE FROM entries WHERE category_id = 2"));
    // Refills the latest category with the newest main-library songs, ordered by added day and
    // then id, both descending, numbering positions from 1 with row_number and copying each song's
    // playable flag from its main entry; LIMIT keeps the first 30,000.
    sqlite3_stmt* fill = raw.stmt(
        "INSERT INTO entries(category_id, song_id, position, playable) "
        "SELECT 2, s.id, row_number() OVER (ORDER BY s.added_day DESC, s.id DESC), m.playable "
        "FROM songs s JOIN entries m ON m.category_id = 1 AND m.song_id = s.id "
        "WHERE s.added_day >= 20000101 ORDER BY s.added_day DESC, s.id DESC LIMIT ?");
    sqlite3_bind_int(fill, 1, kLatestCount);
    raw.done(fill);
    raw.exec("COMMIT");
  }
}

// ---- renaming a category that holds every song

void renameShelfdb(benchmark::State& state) {
  fullDatabase();
  // Alternates Rock to Roll and back: turn 0 renames Rock to Roll, turn 1 renames Roll to Rock,
  // and 2,000 iterations end on Rock.
  const std::string names[] = {kUserCategory, "Roll"};
  int turn = 0;
  for (auto _ : state) {
    LibraryItem item;
    item.name = names[(turn + 1) % 2];
    check(DB_SetCategoryInfo(names[turn++ % 2], item) == 1, "DB_SetCategoryInfo");
  }
}

void renameRaw(benchmark::State& state) {
  fullDatabase();
  Raw raw;
  const std::string names[] = {kUserCategory, "Roll"};
  int turn = 0;
  sqlite3_stmt* taken = raw.stmt("SELECT 1 FROM categories WHERE name = ?");
  sqlite3_stmt* rename = raw.stmt("UPDATE categories SET name = ?, sort_state = 0 WHERE name = ?");
  for (auto _ : state) {
    raw.exec("BEGIN IMMEDIATE");
    const std::string& to = names[(turn + 1) % 2];
    raw.bindText(taken, 1, to);
    // The target name must be free: SQLITE_DONE with no row means no category has that name.
    check(sqlite3_step(taken) == SQLITE_DONE, "name free");
    sqlite3_reset(taken);
    raw.bindText(rename, 1, to);
    raw.bindText(rename, 2, names[turn++ % 2]);
    raw.done(rename);
    raw.exec("COMMIT");
  }
}

// ---- opening a full database at start-up (the check reads every page)

void openShelfdb(benchmark::State& state) {
  fullDatabase();
  // Each iteration reopens the same file through DB_SetDBFilename and runs the library's check on
  // it.
  for (auto _ : state) {
    DB_SetDBFilename(dbFile());
    check(DB_CheckDB() == 1, "DB_CheckDB");
  }
}

void openRaw(benchmark::State& state) {
  fullDatabase();
  // The library's connection is closed once; each iteration then opens, checks and closes its own
  // connection.
  DB_SetDBFilename("");
  for (auto _ : state) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
          "open");
    check(sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr) == SQLITE_OK,
          "quick_check");
    sqlite3_close(db);
  }
}

// Prints the ratio of each "<op>/shelfdb" to its "<op>/raw" after the runs,
// by wall-clock time and by CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Only per-iteration runs are counted; aggregate rows such as means are skipped.
      if (run.run_type != Run::RT_Iteration) continue;
      // Names read "<op>/<side>/iterations:<n>".
      std::string name = run.benchmark_name();
      // Worked split: put/shelfdb/iterations:2 gives first = 3 and second = 11, so the op is put
      // and the side is shelfdb.
      auto first = name.find('/');
      auto second = name.find('/', first + 1);
      Times& times = results_[name.substr(0, first)][name.substr(first + 1, second - first - 1)];
      // Accumulated times are in seconds, so dividing by iterations gives seconds per iteration,
      // which Finalize prints ×1e3 as ms.
      times.real = run.real_accumulated_time / run.iterations;
      times.cpu = run.cpu_accumulated_time / run.iterations;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-9s %13s %13s %11s %13s %13s %10s\n", "operation", "shelfdb (ms)", "raw (ms)",
                "ratio", "shelfdb cpu", "raw cpu", "cpu ratio");
    // Ops print in map order (get, latest, open, put, rename, reorder); an op missing either side,
    // as after a filter, is left out.
    for (const auto& [op, sides] : results_) {
      auto ours = sides.find("shelfdb");
      auto raw = sides.find("raw");
      if (ours == sides.end() || raw == sides.end()) continue;
      const Times& a = ours->second;
      const Times& b = raw->second;
      std::printf("%-9s %13.3f %13.3f %11.2f %13.3f %13.3f %10.2f\n", op.c_str(), a.real * 1e3,
                  b.real * 1e3, a.real / b.real, a.cpu * 1e3, b.cpu * 1e3, a.cpu / b.cpu);
    }
  }

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
  };
  std::map<std::string, std::map<std::string, Times>> results_;
};

}  // namespace

int main(int argc, char** argv) {
  struct Op {
    const char* name;
    void (*shelfdb)(benchmark::State&);
    void (*raw)(benchmark::State&);
    int iterations;
  };
  // Both sides of an op run the same number of iterations; registering here, before Initialize,
  // lets a filter on op or side pick them out.
  const Op ops[] = {{"put", putShelfdb, putRaw, 2},
                    {"get", getShelfdb, getRaw, 5},
                    {"reorder", reorderShelfdb, reorderRaw, 2},
                    {"latest", latestShelfdb, latestRaw, 10},
                    {"rename", renameShelfdb, renameRaw, 2000},
                    {"open", openShelfdb, openRaw, 10}};
  for (const Op& op : ops) {
    benchmark::RegisterBenchmark((std::string(op.name) + "/shelfdb").c_str(), op.shelfdb)
        ->Iterations(op.iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(op.name) + "/raw").c_str(), op.raw)
        ->Iterations(op.iterations)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Closes the library's connection before the folder and its database are deleted.
  DB_SetDBFilename("");
  std::filesystem::remove_all(folder());
  return 0;
}
