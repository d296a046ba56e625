// A writer for the kill tests: replaces one kind of stored file over and
// over, generation after generation, until it is killed. It prints "ready"
// once the first generation is complete. Every value written names its
// generation, so a reader can tell old from new from torn.
//
//   orin-kill-writer profile|settings|registry|shelf|playlist|tag FOLDER
//
// "tag" rewrites the tags of FOLDER/song.mp3, which must exist.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kill_generations.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "orin/shelfdb/shelfdb.h"
#include "orin/tagsmith/tagsmith.h"
#include "playlist_text.h"
#include "settings/app_settings.h"

namespace fs = std::filesystem;
using namespace orin;
using namespace orin::robustness;

namespace {

// Each key is a separate profile write, so a kill between two calls can leave this generation's
// value in some keys and the previous one in the rest.
void writeProfile(const fs::path& folder, int generation) {
  const std::string file = (folder / kProfileFile).string();
  for (int i = 0; i < kProfileKeys; ++i)
    platform::WritePrivateProfileString(kProfileSection, profileKey(i).c_str(),
                                        generationValue(generation).c_str(), file.c_str());
}

void writeSettings(const fs::path& folder, int generation) {
  musicmgr::AppSettings settings;
  settings.latestLibName = generationValue(generation);
  // The modulo keeps the volume within 0 to 100: generation 205 gives 5.
  settings.volume = generation % 101;
  // Every coordinate moves with the generation, so a torn rectangle shows up as mixed numbers:
  // generation 7 gives {7, 7, 837, 607}.
  settings.windowRect = {generation, generation, generation + 830, generation + 600};
  musicmgr::SaveSettings(settings, folder.string());
}

void writeRegistry(int generation) {
  // Each value carries the padding after its generation text, which makes each write longer than
  // the bare generation string.
  for (int i = 0; i < kRegistryValues; ++i)
    platform::registry::writeString(platform::Hive::CurrentUser, kRegistryKey, profileKey(i),
                                    generationValue(generation) + kRegistryPadding);
}

void writeShelf(const fs::path& folder, int generation) {
  // The database is named and checked only on the first call of the process; a failed check ends
  // the writer with code 2 before "ready" is printed.
  static bool opened = false;
  if (!opened) {
    DB_SetDBFilename((folder / kShelfFile).string());
    DB_SetMainDBName(kShelfMain);
    DB_SetLatestDBName(kShelfLatest);
    if (!DB_CheckDB()) std::exit(2);
    opened = true;
  }
  // Each generation adds a fresh category named by its own value, filled with kShelfSongs songs
  // whose paths all contain that name.
  const std::string category = generationValue(generation);
  DB_CreateCategory(category);
  std::vector<SongInfo> songs(kShelfSongs);
  for (int i = 0; i < kShelfSongs; ++i) {
    songs[i].path = "/music/" + category + "/" + std::to_string(i) + ".mp3";
    songs[i].title = "song " + std::to_string(i);
    songs[i].playable = 1;
  }
  DB_PutListInfo(category, songs);
}

void writePlaylist(const fs::path& folder, int generation) {
  std::vector<ferrylink::PlaylistEntry> entries(kPlaylistEntries);
  for (int i = 0; i < kPlaylistEntries; ++i)
    entries[i] = {"\\Music\\" + generationValue(generation) + "\\" + std::to_string(i) + ".mp3",
                  'F'};
  // The whole playlist text is replaced in one atomic write, so a reader should find either the
  // old file or the new one.
  platform::writeFileAtomically(folder / kPlaylistFile, ferrylink::writePlaylistText(entries));
}

void writeTag(const fs::path& folder, int generation) {
  static bool ready = false;
  if (!ready) {
    const std::string options = (folder / "id3tag_options.ini").string();
    // The options file is written and tagsmith initialised once per process; a failed start exits
    // with code 2.
    platform::writeFileAtomically(options, "[ID3TAG]\nID3V2_VERSION=3\n");
    if (!InitializeTagsmithA(options.c_str())) std::exit(2);
    ready = true;
  }
  const std::string title = generationValue(generation), comment = tagComment(generation);
  TagsmithTagBlock block{};
  block.track = block.year = -1;
  block.title = title.c_str();
  block.comment = comment.c_str();
  const std::string song = (folder / kTagFile).string();
  // A failed tag write exits with code 3, which tells it apart from a failed setup.
  if (WriteTagA(song.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V2, 0) != TAGSMITH_OK)
    std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count returns 2; an unknown mode also returns 2, from the loop's first pass,
  // before anything is written.
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const fs::path folder = argv[2];
  // The loop has no end condition: the writer stops only when killed or when a write function
  // exits.
  for (int generation = 1;; ++generation) {
    if (mode == "profile")
      writeProfile(folder, generation);
    else if (mode == "settings")
      writeSettings(folder, generation);
    else if (mode == "registry")
      writeRegistry(generation);
    else if (mode == "shelf")
      writeShelf(folder, generation);
    else if (mode == "playlist")
      writePlaylist(folder, generation);
    else if (mode == "tag")
      writeTag(folder, generation);
    else
      return 2;
    if (generation == 1) {
      // "ready" follows the first complete generation, and the flush makes it reach the reader at
      // once instead of waiting in the stdout buffer.
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
