#pragma once
// Shelfdb: the music manager's database of songs and categories, one SQLite
// file. Every entry point returns non-zero on success and 0 on refusal; a
// refused call changes nothing (each call is one transaction). The entry
// points may be called from any thread; calls are serialised.
//
// Categories and songs:
// - There are three kinds of category. The main library holds every song the
//   database knows. The latest-songs category is a view rebuilt from the
//   main library by DB_ReparseRecentlyTable. User categories are created,
//   renamed and deleted by the user, listed in the order they were created.
// - The main library and the latest-songs category are known by role; their
//   names are whatever DB_SetMainDBName and DB_SetLatestDBName last set, so a
//   change of language renames them without touching the file. Names of all
//   categories are unique and compared exactly (case-sensitive); a user
//   category that clashes with a fixed name when the database is opened gets
//   " (2)", " (3)", ... appended.
// - A song is identified by its path. Its tag fields (title, size, time,
//   artist, album, genre) are kept once per song; the playable tick and the
//   position in the view order are kept per category.
// - Every song in any category is in the main library: adding a song to a
//   user category or to the latest songs also adds it to the main library
//   (at its end) when it is not there yet. Removing a song from the main
//   library removes it from every category; removing it from another
//   category removes only that entry.
// - A song's "added" date is the local date on which it entered the main
//   library; the latest-songs category is rebuilt from it.
#include <cstdint>
#include <string>
#include <vector>

#include "orin/shelfdb/records.h"

// The database file used by the next DB_CheckDB; closes the file in use.
int32_t DB_SetDBFilename(const std::string& path);
// Names under which the main library and the latest-songs category are known.
// An empty name is refused (0) and the name in use is kept.
int32_t DB_SetMainDBName(const std::string& name);
int32_t DB_SetLatestDBName(const std::string& name);

// Opens the file, creating a fresh database when it is missing. 0 when the
// file cannot be used; DB_GetDBState then tells why. A file that fails is
// never changed. A valid read-only file opens; writes to it are refused.
// Opening takes the write lock only when a user category carries a fixed
// name and must be renamed, so it does not wait for another process's
// write otherwise.
//
// Every index is checked against its table when the last session did not
// close the file (a write-ahead log lies beside it) and after a call found
// damage in this file; otherwise pages and records are checked.
int32_t DB_CheckDB();

// The state of the database, for telling what a 0 from DB_CheckDB (or from
// a later call) means:
enum : int32_t {
  // Not opened yet: DB_SetDBFilename was called and DB_CheckDB was not.
  DB_STATE_CLOSED = 0,
  // DB_CheckDB succeeded; calls work on the file.
  DB_STATE_READY = 1,
  // The file is damaged, is no database, or is a database of another kind or
  // schema version: it cannot be used as it is. Set by DB_CheckDB, and by any
  // call that finds damage on the way (an index that disagrees with its
  // table, a write that would not change what it must); the database is then
  // closed, that call answers 0 and changes nothing, and so do all later
  // calls until a DB_CheckDB succeeds.
  DB_STATE_DAMAGED = 2,
  // The file could not be checked now: the disk is full, another process
  // holds the write lock, the folder cannot be reached or read. The file may
  // well be intact; keep it and try again later.
  DB_STATE_UNAVAILABLE = 3,
  // DB_CheckDB was called without a file name, without both fixed names, or
  // with the same name for both.
  DB_STATE_NOT_SET = 4,
};
int32_t DB_GetDBState();

// All category names: the main library, the latest songs, then the user
// categories in the order they were created.
int32_t DB_GetCategoryList(std::vector<std::string>& names);
int32_t DB_CreateCategory(const std::string& name);
// Removes a user category and its song entries (the songs stay in the main
// library). The main library and the latest songs cannot be deleted.
int32_t DB_DeleteCategory(const std::string& name);
int32_t DB_GetCategoryInfo(const std::string& name, LibraryItem& item);
// Stores the record under oldName and renames the category to item.name when
// that differs (user categories only; the new name must be free).
int32_t DB_SetCategoryInfo(const std::string& oldName, const LibraryItem& item);

// The category's songs in stored view order, each with its playable tick.
int32_t DB_GetListInfo(const std::string& name, std::vector<SongInfo>& songs);
// Appends the songs not yet in the category, in array order, with their
// playable field; on success every record's key is set.
int32_t DB_PutListInfo(const std::string& name, std::vector<SongInfo>& songs);
// Removes the songs (matched by path) from the category.
int32_t DB_DeleteListInfo(const std::string& name, const std::vector<SongInfo>& songs);
// Replaces the tag fields of the song with song.path, and its playable tick
// in the category.
int32_t DB_ModifyListInfo(const std::string& name, const SongInfo& song);
// Ticks exactly the given songs of the category for playing; the others are
// unticked.
int32_t DB_SetPlayalbeInfo(const std::string& name, const std::vector<std::string>& paths);
// Stores the view order: the given paths first, in the given order; songs of
// the category not given keep their relative order after them.
int32_t DB_SetListViewInfo(const std::string& name, const std::vector<std::string>& paths);
// Succeeds when the category exists; the stored order is always ready.
int32_t DB_ReparseListView(const std::string& name);
// Rebuilds the latest-songs category: the main library's songs added on or
// after date (8 digits, year month day; empty = no limit), newest first, at
// most count (0 or less gives an empty category). Ticks of songs that stay
// are kept; new entries take their tick from the main library.
int32_t DB_ReparseRecentlyTable(const std::string& date, int32_t count);
