/*
 * Carries out the orin-music commands against the music manager's database and its tag library.
 * runMusicCommand picks the command by name. add, list and libraries first call openDatabase,
 * which points the database at a file and sets its main and latest category names, while info
 * reads tags only. After any command the database file name is set to empty. Printed names go
 * through escaped so each record keeps to its line and each list field to its tab column.
 */
#include "music_commands.h"

#include <sys/stat.h>

#include <filesystem>

#include "genre_table.h"
#include "library/song_adder.h"
#include "library/song_folder_search.h"
#include "library/song_rules.h"
#include "orin/common/lang_text.h"
#include "orin/platform/library.h"
#include "orin/platform/registry.h"
#include "orin/shelfdb/shelfdb.h"
#include "tag_service.h"

namespace orin::tools {

namespace {

using namespace orin::musicmgr;

// The installed music manager's folder (ending in '/'), else this program's.
std::string musicFolder() {
  // A missing or empty ProductDir falls back to this program's folder; the trailing '/' lets
  // callers append file names directly.
  auto dir = platform::registry::readString(platform::Hive::LocalMachine,
                                            "SOFTWARE\\Orin PC SUITE2\\Vibo", "ProductDir");
  std::string folder = dir && !dir->empty() ? *dir : platform::programDir();
  return folder.ends_with('/') ? folder : folder + "/";
}

// Names with line breaks, tabs or backslashes stay on one line, one field.
std::string escaped(const std::string& text) {
  std::string out;
  // The backslash is doubled too, so an escaped tab (\t) can't be confused with a name that
  // already held a backslash followed by a t.
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

struct Library {
  std::string main, latest;
};

// Opens the database with the category names of the installed language file.
bool openDatabase(const MusicCommand& command, Library& names, FILE* err) {
  std::string folder = musicFolder();
  common::LangText lang(folder + "vibo.opt", "ORINMUSICSW");
  names.main = lang.text("IDS_LIB_MAIN").toStdString();
  names.latest = lang.text("IDS_LIB_LATEST").toStdString();
  // The language file may lack these names; the English defaults keep the categories named.
  if (names.main.empty()) names.main = "Music Library";
  if (names.latest.empty()) names.latest = "Latest Songs";
  std::string db = command.db.empty() ? folder + "vibo.db" : command.db;
  // File and category names are set before DB_CheckDB, which opens the database with them; --db
  // replaces vibo.db in the music folder.
  DB_SetDBFilename(db);
  DB_SetMainDBName(names.main);
  DB_SetLatestDBName(names.latest);
  if (DB_CheckDB()) return true;
  std::fprintf(err, "orin-music: cannot open the music database %s\n", db.c_str());
  return false;
}

int info(const MusicCommand& command, FILE* out, FILE* err) {
  TagService tags(musicFolder());
  if (!tags.isReady()) {
    std::fprintf(err, "orin-music: the tag library Tagsmith is missing beside the music manager\n");
    return 1;
  }
  int code = 0;
  bool first = true;
  for (const std::string& path : command.args) {
    const TagRecord* record = nullptr;
    // A failed or empty read is reported and skipped; the exit code becomes 1, but later files are
    // still printed.
    if (tags.ReadTags(path, &record) != 0 || !record) {
      std::fprintf(err, "orin-music: cannot read the tags of %s\n", escaped(path).c_str());
      code = 1;
      continue;
    }
    // Records after the first are separated by a blank line, so the output never starts with one.
    if (!first) std::fputc('\n', out);
    first = false;
    std::fprintf(out,
                 "path: %s\ntitle: %s\nartist: %s\nalbum: %s\ngenre: %s\ntrack: %s\nyear: %s\n",
                 escaped(record->path).c_str(), escaped(record->title).c_str(),
                 escaped(record->artist).c_str(), escaped(record->album).c_str(),
                 escaped(record->genreName).c_str(), escaped(record->track).c_str(),
                 escaped(record->year).c_str());
    // Sizes in KB use integer division: 5000 bytes show as 4 KB.
    std::fprintf(out,
                 "comment: %s\nbitrate: %s\nlyrics: %s\nlength: %s\nsize: %d KB (%d bytes)\ngenre "
                 "number: %d\n",
                 escaped(record->comment).c_str(), record->bitrate, record->lyrics ? "yes" : "no",
                 songTimeText(record->length).c_str(), record->size / 1024, record->size,
                 record->genreNumber);
  }
  return code;
}

int add(const MusicCommand& command, FILE* out, FILE* err) {
  Library names;
  if (!openDatabase(command, names, err)) return 1;
  std::string target = command.to.empty() ? names.main : command.to;
  std::vector<std::string> files;
  std::vector<std::string> unreadable;
  for (const std::string& path : command.args) {
    struct stat status {};
    // Folders are searched for songs. Anything else, including a path stat can't read, goes on as
    // a file made absolute and normalized, leaving the adder to report it. For example,
    // "./a/../b.mp3" run from /home becomes /home/b.mp3.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      FolderSearchResult found = findSongFiles(path);
      files.insert(files.end(), found.files.begin(), found.files.end());
      unreadable.insert(unreadable.end(), found.unreadable.begin(), found.unreadable.end());
    } else {
      files.push_back(std::filesystem::absolute(path).lexically_normal().string());
    }
  }
  TagService tags(musicFolder());
  SongAddContext context{names.latest, {}, 100, {}};
  SongAddResult result = SongAdder(tags, context).AddFilesToLibrary(files, target);
  // Problems are reported after the adding, and the count line prints even when some songs failed.
  for (const std::string& folder : unreadable)
    std::fprintf(err, "orin-music: cannot read the folder %s\n", escaped(folder).c_str());
  for (const std::string& file : result.unreadable)
    std::fprintf(err, "orin-music: cannot read the tags of %s\n", escaped(file).c_str());
  for (const std::string& file : result.unplayable)
    std::fprintf(err, "orin-music: cannot play %s\n", escaped(file).c_str());
  if (!result.ok)
    std::fprintf(err, "orin-music: the music database refused the songs for %s\n",
                 escaped(target).c_str());
  std::fprintf(out, "%zu songs added to %s\n", result.added.size(), escaped(target).c_str());
  // Any refused, unreadable or unplayable item, whether folder or file, makes the exit code 1.
  bool failed =
      !result.ok || !unreadable.empty() || !result.unreadable.empty() || !result.unplayable.empty();
  return failed ? 1 : 0;
}

int list(const MusicCommand& command, FILE* out, FILE* err) {
  Library names;
  if (!openDatabase(command, names, err)) return 1;
  std::string library = command.args.empty() ? names.main : command.args.front();
  std::vector<SongInfo> songs;
  // A failed DB_GetListInfo is reported as no library of that name.
  if (!DB_GetListInfo(library, songs)) {
    std::fprintf(err, "orin-music: no library named %s\n", escaped(library).c_str());
    return 1;
  }
  for (const SongInfo& song : songs)
    std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%d\t%s\n", escaped(song.path).c_str(),
                 escaped(song.title).c_str(), escaped(song.artist).c_str(),
                 escaped(song.album).c_str(), escaped(song.genre).c_str(), song.time.c_str(),
                 song.size, song.playable ? "ticked" : "-");
  return 0;
}

int libraries(const MusicCommand& command, FILE* out, FILE* err) {
  Library names;
  if (!openDatabase(command, names, err)) return 1;
  std::vector<std::string> categories;
  // A failed category read ends with code 1 and no message.
  if (!DB_GetCategoryList(categories)) return 1;
  for (const std::string& name : categories) std::fprintf(out, "%s\n", escaped(name).c_str());
  return 0;
}

}  // namespace

int runMusicCommand(const MusicCommand& command, FILE* out, FILE* err) {
  int code = 1;
  // An unknown name keeps code 1; parse in main already refuses such names.
  if (command.name == "info")
    code = info(command, out, err);
  else if (command.name == "add")
    code = add(command, out, err);
  else if (command.name == "list")
    code = list(command, out, err);
  else if (command.name == "libraries")
    code = libraries(command, out, err);
  // The database file name is cleared after every command, including info, which never set it.
  DB_SetDBFilename("");
  return code;
}

}  // namespace orin::tools
