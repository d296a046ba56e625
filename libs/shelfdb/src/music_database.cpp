/*
 * Runs each database operation as SQL over one Connection. The fixed categories are known by role:
 * their ids are read once at construction, and their names are held only in memory, so every
 * lookup by name goes through findCategory. Songs are stored once per path in songs. The entries
 * table links a category to a song and holds its position and playable tick. Each write starts
 * with beginWrite, which empties missed_. songId adds to missed_ every path the path index did not
 * find, and commit() scans the table for those paths before committing, so a damaged index is
 * reported instead of a call quietly doing less.
 */
#include "music_database.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace orin::shelfdb {

namespace {

using Kind = Transaction::Kind;

// Today as the number YYYYMMDD in local time, the form of the latest-songs date.
int64_t localDay() {
  // Counts the year from 1900 and the month from 0, then packs them as year*10000 + month*100 +
  // day, so a later day always gives a larger number and rebuildLatest can compare days as
  // integers.
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100LL + local.tm_mday;
}

// The latest-songs date: 8 digits, or empty for no lower limit.
std::optional<int64_t> parseDay(const std::string& date) {
  // An empty date gives 0, which is below every packed day, so no song is left out.
  if (date.empty()) return 0;
  if (date.size() != 8 ||
      !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Exactly eight digits always fit in int64_t, so stoll cannot fail here.
  return std::stoll(date);
}

// The names array of a category record as one value: each name as its byte
// length in decimal, ':' and the bytes.
std::string encodeNames(const std::vector<std::string>& names) {
  std::string encoded;
  // The length prefix lets a name hold ':' or digits. For example, {"ab", "c"} encodes as
  // "2:ab1:c".
  for (const auto& name : names) encoded += std::to_string(name.size()) + ':' + name;
  return encoded;
}

std::vector<std::string> decodeNames(const std::string& encoded) {
  std::vector<std::string> names;
  const char* at = encoded.data();
  const char* end = at + encoded.size();
  while (at < end) {
    size_t length = 0;
    auto [colon, error] = std::from_chars(at, end, length);
    // A bad length, a missing colon or a length that runs past the end makes the whole list empty
    // rather than partly read. Tracing "2:ab1:c": from_chars reads 2 and stops at ':', "ab" is
    // taken, then "1:c" yields "c" and the loop ends at the end of the string.
    if (error != std::errc() || colon == end || *colon != ':' || length > size_t(end - colon - 1))
      return {};
    names.emplace_back(colon + 1, length);
    at = colon + 1 + length;
  }
  return names;
}

// Lets putListInfo refuse before it opens a write transaction.
bool anyEmptyPath(const std::vector<SongInfo>& songs) {
  return std::any_of(songs.begin(), songs.end(),
                     [](const SongInfo& song) { return song.path.empty(); });
}

}  // namespace

MusicDatabase::MusicDatabase(std::unique_ptr<Connection> connection, std::string mainName,
                             std::string latestName)
    : db_(std::move(connection)),
      mainName_(std::move(mainName)),
      latestName_(std::move(latestName)) {
  // Throws ForeignDatabase when either fixed row is missing, so no MusicDatabase exists without
  // both ids.
  mainId_ = fixedCategoryId(Role::Main);
  latestId_ = fixedCategoryId(Role::Latest);
  // Scratch space of rebuildLatest, private to this connection.
  db_->exec(
      "CREATE TEMP TABLE IF NOT EXISTS latest_ticks(song_id INTEGER PRIMARY KEY, playable INTEGER "
      "NOT NULL);"
      "CREATE TEMP TABLE IF NOT EXISTS missed_paths(path TEXT PRIMARY KEY)");
}

int64_t MusicDatabase::fixedCategoryId(Role role) {
  Statement find = db_->prepare("SELECT id FROM categories WHERE role = ?");
  find.bind(1, roleNumber(role));
  if (!find.step()) throw ForeignDatabase("a fixed category is missing");
  return find.integer(0);
}

std::optional<int64_t> MusicDatabase::userCategoryId(const std::string& name) {
  // Fixed categories keep a NULL name in the file (see setCategoryInfo), and NULL never equals a
  // bound name, so in practice only user rows match.
  Statement find = db_->prepare("SELECT id FROM categories WHERE name = ?");
  find.bind(1, name);
  if (!find.step()) return std::nullopt;
  return find.integer(0);
}

std::optional<MusicDatabase::Category> MusicDatabase::findCategory(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Fixed names are tested first. A user category that carries a fixed name can therefore not be
  // reached by name, which is why resolveNameClashes renames it.
  if (name == mainName_) return Category{mainId_, Role::Main};
  if (name == latestName_) return Category{latestId_, Role::Latest};
  auto id = userCategoryId(name);
  if (!id) return std::nullopt;
  return Category{*id, Role::User};
}

bool MusicDatabase::nameTaken(const std::string& name) { return findCategory(name).has_value(); }

bool MusicDatabase::hasNameClash() {
  Transaction transaction(*db_, Kind::Read);
  // Uses userCategoryId directly, because findCategory would stop at the fixed category.
  bool clash = userCategoryId(mainName_) || userCategoryId(latestName_);
  transaction.commit();
  return clash;
}

void MusicDatabase::resolveNameClashes() {
  // The write lock is taken only when there is something to rename, so that
  // opening never waits for another process's write.
  if (db_->readOnly() || !hasNameClash()) return;
  Transaction transaction = beginWrite();
  for (const std::string* fixed : {&mainName_, &latestName_}) {
    auto id = userCategoryId(*fixed);
    if (!id) continue;
    std::string renamed;
    // renamed starts empty, so the loop always runs at least once. For example, with "Library (2)"
    // already taken, n=2 is rejected and "Library (3)" is used. nameTaken also sees renames made
    // earlier in this transaction.
    for (int n = 2; renamed.empty() || nameTaken(renamed); ++n)
      renamed = *fixed + " (" + std::to_string(n) + ")";
    db_->prepare("UPDATE categories SET name = ? WHERE id = ?").bind(1, renamed).bind(2, *id).run();
  }
  transaction.commit();
}

bool MusicDatabase::categoryList(std::vector<std::string>& names) {
  // The fixed names come from memory and always lead the list.
  std::vector<std::string> found{mainName_, latestName_};
  Transaction transaction(*db_, Kind::Read);
  Statement users = db_->prepare("SELECT name FROM categories WHERE role = ? ORDER BY id");
  users.bind(1, roleNumber(Role::User));
  while (users.step()) found.push_back(users.text(0));
  // The statement is reset so it is no longer reading when the transaction commits.
  users.reset();
  transaction.commit();
  // The caller's vector is replaced only once everything has been read.
  names.swap(found);
  return true;
}

bool MusicDatabase::createCategory(const std::string& name) {
  Transaction transaction = beginWrite();
  // The check runs inside the write transaction, so no other writer can take the name between the
  // check and the insert. Returning before commit leaves nothing written.
  if (name.empty() || nameTaken(name)) return false;
  db_->prepare("INSERT INTO categories(role, name) VALUES (?, ?)")
      .bind(1, roleNumber(Role::User))
      .bind(2, name)
      .run();
  transaction.commit();
  return true;
}

bool MusicDatabase::deleteCategory(const std::string& name) {
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category || category->role != Role::User) return false;
  db_->prepare("DELETE FROM categories WHERE id = ?").bind(1, category->id).run();
  transaction.commit();
  return true;
}

bool MusicDatabase::categoryInfo(const std::string& name, LibraryItem& item) {
  Transaction transaction(*db_, Kind::Read);
  auto category = findCategory(name);
  if (!category) return false;
  Statement read = db_->prepare(
      "SELECT sort_state, text2, text3, text4, is_phone, is_fixed, is_playlist, text5, text6, "
      "names "
      "FROM categories WHERE id = ?");
  read.bind(1, category->id);
  if (!read.step()) return false;
  LibraryItem found;
  // The name is taken from the argument, because fixed rows hold no name in the file.
  found.name = name;
  found.sortState = static_cast<int32_t>(read.integer(0));
  found.text2 = read.text(1);
  found.text3 = read.text(2);
  found.text4 = read.text(3);
  found.isPhone = static_cast<int32_t>(read.integer(4));
  found.isFixed = static_cast<int32_t>(read.integer(5));
  found.isPlaylist = static_cast<int32_t>(read.integer(6));
  found.text5 = read.text(7);
  found.text6 = read.text(8);
  found.names = decodeNames(read.text(9));
  read.reset();
  transaction.commit();
  item = std::move(found);
  return true;
}

bool MusicDatabase::setCategoryInfo(const std::string& oldName, const LibraryItem& item) {
  Transaction transaction = beginWrite();
  auto category = findCategory(oldName);
  if (!category) return false;
  // A fixed category accepts a new record only under its current name. A user category may move
  // only to a non-empty name that is free.
  if (item.name != oldName &&
      (category->role != Role::User || item.name.empty() || nameTaken(item.name)))
    return false;
  // Only user categories keep their name in the file.
  db_->prepare(
         "UPDATE categories SET name = iif(role = ?, ?, NULL), sort_state = ?, text2 = ?, text3 = "
         "?, text4 = ?, "
         "is_phone = ?, is_fixed = ?, is_playlist = ?, text5 = ?, text6 = ?, names = ? WHERE id = "
         "?")
      .bind(1, roleNumber(Role::User))
      .bind(2, item.name)
      .bind(3, item.sortState)
      .bind(4, item.text2)
      .bind(5, item.text3)
      .bind(6, item.text4)
      .bind(7, item.isPhone)
      .bind(8, item.isFixed)
      .bind(9, item.isPlaylist)
      .bind(10, item.text5)
      .bind(11, item.text6)
      .bind(12, encodeNames(item.names))
      .bind(13, category->id)
      .run();
  transaction.commit();
  return true;
}

bool MusicDatabase::listInfo(const std::string& name, std::vector<SongInfo>& songs) {
  Transaction transaction(*db_, Kind::Read);
  auto category = findCategory(name);
  if (!category) return false;
  std::vector<SongInfo> found;
  Statement list = db_->prepare(
      "SELECT s.id, s.path, s.title, s.size, s.time, s.artist, s.album, s.genre, e.playable "
      "FROM entries e JOIN songs s ON s.id = e.song_id WHERE e.category_id = ? ORDER BY "
      "e.position");
  list.bind(1, category->id);
  while (list.step()) {
    SongInfo& song = found.emplace_back();
    // The key is the song's row id in decimal; it is the same in every category.
    song.key = std::to_string(list.integer(0));
    song.path = list.text(1);
    song.title = list.text(2);
    song.size = static_cast<int32_t>(list.integer(3));
    song.time = list.text(4);
    song.artist = list.text(5);
    song.album = list.text(6);
    song.genre = list.text(7);
    song.playable = static_cast<int32_t>(list.integer(8));
  }
  list.reset();
  transaction.commit();
  songs.swap(found);
  return true;
}

std::optional<int64_t> MusicDatabase::songId(const std::string& path) {
  Statement find = db_->prepare("SELECT id FROM songs WHERE path = ?");
  find.bind(1, path);
  if (!find.step()) {
    missed_.push_back(path);
    return std::nullopt;
  }
  int64_t id = find.integer(0);
  find.reset();
  // The lookup went through the path index; the row itself must agree.
  Statement row = db_->prepare("SELECT path FROM songs WHERE id = ?");
  row.bind(1, id);
  if (!row.step() || row.text(0) != path)
    reportDamage(*db_, "the path index points to another song");
  return id;
}

Transaction MusicDatabase::beginWrite() {
  // Clears misses left by an earlier call that was refused or that failed.
  missed_.clear();
  return Transaction(*db_, Kind::Write);
}

void MusicDatabase::confirmMissed() {
  if (missed_.empty()) return;
  std::vector<std::string> missed;
  missed.swap(missed_);
  // The scratch table is emptied before and after use, so no paths carry over between calls.
  // INSERT OR IGNORE drops duplicate paths.
  db_->exec("DELETE FROM temp.missed_paths");
  for (const std::string& path : missed)
    db_->prepare("INSERT OR IGNORE INTO temp.missed_paths VALUES (?)").bind(1, path).run();
  // A scan of the table itself, past the path index.
  bool found = db_->queryInteger(
                   "SELECT EXISTS(SELECT 1 FROM songs NOT INDEXED "
                   "WHERE path IN (SELECT path FROM temp.missed_paths))") != 0;
  db_->exec("DELETE FROM temp.missed_paths");
  if (found) reportDamage(*db_, "a song the path index does not find");
}

void MusicDatabase::commit(Transaction& transaction) {
  confirmMissed();
  transaction.commit();
}

void MusicDatabase::expectOneChange(const char* what) {
  if (db_->changes() != 1) reportDamage(*db_, what);
}

std::pair<int64_t, bool> MusicDatabase::storeSong(const SongInfo& song, int64_t addedDay) {
  Statement insert = db_->prepare(
      "INSERT INTO songs(path, title, size, time, artist, album, genre, added_day) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(path) DO NOTHING");
  insert.bind(1, song.path)
      .bind(2, song.title)
      .bind(3, song.size)
      .bind(4, song.time)
      .bind(5, song.artist)
      .bind(6, song.album)
      .bind(7, song.genre)
      .bind(8, addedDay)
      .run();
  // A change means the path was new, and lastInsertId is its id. A conflict means the path was
  // already stored, so its id is looked up through the checked index.
  if (db_->changes() > 0) return {db_->lastInsertId(), true};
  auto id = songId(song.path);
  if (!id) reportDamage(*db_, "a stored path the path index does not find");
  return {*id, false};
}

bool MusicDatabase::appendEntry(int64_t categoryId, int64_t songId, int64_t position,
                                int32_t playable) {
  db_->prepare(
         "INSERT INTO entries(category_id, song_id, position, playable) VALUES (?, ?, ?, ?) "
         "ON CONFLICT DO NOTHING")
      .bind(1, categoryId)
      .bind(2, songId)
      .bind(3, position)
      .bind(4, playable != 0)
      .run();
  return db_->changes() > 0;
}

int64_t MusicDatabase::nextPosition(int64_t categoryId) {
  Statement last = db_->prepare("SELECT max(position) FROM entries WHERE category_id = ?");
  last.bind(1, categoryId);
  last.step();
  return last.integer(0) + 1;  // max() of no rows is NULL, read as 0
}

bool MusicDatabase::putListInfo(const std::string& name, std::vector<SongInfo>& songs) {
  // Refused before any write, so a bad array changes nothing.
  if (anyEmptyPath(songs)) return false;
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category) return false;
  const int64_t today = localDay();
  int64_t position = nextPosition(category->id);
  // Main-library positions are needed only when the songs are put into another category.
  int64_t mainPosition = category->id == mainId_ ? 0 : nextPosition(mainId_);
  std::vector<std::string> keys;
  keys.reserve(songs.size());
  for (const SongInfo& song : songs) {
    auto [id, added] = storeSong(song, today);
    // Only a newly stored song can be missing from the main library. It goes to the main library's
    // end with the same tick, which keeps every category's songs inside the main library.
    if (added && category->id != mainId_) appendEntry(mainId_, id, mainPosition++, song.playable);
    // Position advances only when an entry was added. A song repeated in the array, or already
    // present, leaves no gap.
    if (appendEntry(category->id, id, position, song.playable)) ++position;
    // Every record gets a key, including songs that were already in the category.
    keys.push_back(std::to_string(id));
  }
  transaction.commit();
  // Keys are written only after commit, so a refused or failed call leaves the caller's records
  // untouched.
  for (size_t i = 0; i < songs.size(); ++i) songs[i].key = std::move(keys[i]);
  return true;
}

bool MusicDatabase::deleteListInfo(const std::string& name, const std::vector<SongInfo>& songs) {
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category) return false;
  for (const SongInfo& song : songs) {
    auto id = songId(song.path);
    // A path not found is skipped, but commit() still checks it against the table.
    if (!id) continue;
    if (category->id == mainId_) {
      // Entries in every category go with the song (ON DELETE CASCADE).
      db_->prepare("DELETE FROM songs WHERE id = ?").bind(1, *id).run();
      // Removing by id must remove exactly one song row.
      expectOneChange("a song that could not be removed");
    } else {
      db_->prepare("DELETE FROM entries WHERE category_id = ? AND song_id = ?")
          .bind(1, category->id)
          .bind(2, *id)
          .run();
    }
  }
  commit(transaction);
  return true;
}

bool MusicDatabase::modifyListInfo(const std::string& name, const SongInfo& song) {
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category) return false;
  auto id = songId(song.path);
  // Misses are confirmed before refusing, so a path lost by a damaged index is reported as damage,
  // not as a missing song.
  confirmMissed();
  if (!id) return false;
  db_->prepare("UPDATE entries SET playable = ? WHERE category_id = ? AND song_id = ?")
      .bind(1, song.playable != 0)
      .bind(2, category->id)
      .bind(3, *id)
      .run();
  if (db_->changes() == 0) return false;  // the song is not in this category
  db_->prepare(
         "UPDATE songs SET title = ?, size = ?, time = ?, artist = ?, album = ?, genre = ? WHERE "
         "id = ?")
      .bind(1, song.title)
      .bind(2, song.size)
      .bind(3, song.time)
      .bind(4, song.artist)
      .bind(5, song.album)
      .bind(6, song.genre)
      .bind(7, *id)
      .run();
  expectOneChange("a song that could not be changed");
  transaction.commit();
  return true;
}

bool MusicDatabase::setPlayable(const std::string& name, const std::vector<std::string>& paths) {
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category) return false;
  // Clears every tick first, then ticks the given songs. The playable <> 0 filter skips rows that
  // are already unticked. Paths that are not in the category update no rows.
  db_->prepare("UPDATE entries SET playable = 0 WHERE category_id = ? AND playable <> 0")
      .bind(1, category->id)
      .run();
  for (const std::string& path : paths) {
    auto id = songId(path);
    if (!id) continue;
    db_->prepare("UPDATE entries SET playable = 1 WHERE category_id = ? AND song_id = ?")
        .bind(1, category->id)
        .bind(2, *id)
        .run();
  }
  commit(transaction);
  return true;
}

bool MusicDatabase::setViewOrder(const std::string& name, const std::vector<std::string>& paths) {
  Transaction transaction = beginWrite();
  auto category = findCategory(name);
  if (!category) return false;
  // The given songs take positions below every position in use, in the given
  // order; the songs not given keep theirs and so follow in their old order.
  Statement first = db_->prepare("SELECT min(position) FROM entries WHERE category_id = ?");
  first.bind(1, category->id);
  first.step();
  // min() of no rows is read as 0. For example, with positions 1..5 and two paths, the start is
  // -1, the given songs get -1 and 0, and the rest keep 1..5. The start counts duplicate paths
  // too, which leaves only a gap.
  int64_t position = first.integer(0) - static_cast<int64_t>(paths.size());
  first.reset();
  // The views point into paths, which outlives this loop.
  std::unordered_set<std::string_view> seen;
  seen.reserve(paths.size());
  for (const std::string& path : paths) {
    if (!seen.insert(path).second) continue;
    auto id = songId(path);
    if (!id) continue;
    db_->prepare("UPDATE entries SET position = ? WHERE category_id = ? AND song_id = ?")
        .bind(1, position++)
        .bind(2, category->id)
        .bind(3, *id)
        .run();
  }
  commit(transaction);
  return true;
}

bool MusicDatabase::hasCategory(const std::string& name) {
  Transaction transaction(*db_, Kind::Read);
  bool found = findCategory(name).has_value();
  transaction.commit();
  return found;
}

bool MusicDatabase::rebuildLatest(const std::string& date, int32_t count) {
  // Parsed before the transaction, so a malformed date is refused without a write.
  auto firstDay = parseDay(date);
  if (!firstDay) return false;
  Transaction transaction = beginWrite();
  // Ticks of songs that stay in the latest songs are kept.
  db_->exec("DELETE FROM temp.latest_ticks");
  // The old ticks are saved before the latest-songs entries are deleted, so songs that stay keep
  // their tick.
  db_->prepare(
         "INSERT INTO temp.latest_ticks SELECT song_id, playable FROM entries WHERE category_id = "
         "?")
      .bind(1, latestId_)
      .run();
  db_->prepare("DELETE FROM entries WHERE category_id = ?").bind(1, latestId_).run();
  db_->prepare(
         "INSERT INTO entries(category_id, song_id, position, playable) "
         "SELECT ?1, s.id, row_number() OVER (ORDER BY s.added_day DESC, s.id DESC), "
         "       coalesce(t.playable, m.playable) "
         "FROM songs s JOIN entries m ON m.category_id = ?2 AND m.song_id = s.id "
         "LEFT JOIN temp.latest_ticks t ON t.song_id = s.id "
         "WHERE s.added_day >= ?3 ORDER BY s.added_day DESC, s.id DESC LIMIT max(?4, 0)")
      .bind(1, latestId_)
      .bind(2, mainId_)
      .bind(3, *firstDay)
      .bind(4, count)
      .run();
  // Empties the scratch table so no saved ticks carry over to another call.
  db_->exec("DELETE FROM temp.latest_ticks");
  transaction.commit();
  return true;
}

}  // namespace orin::shelfdb
