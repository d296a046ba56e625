// One write of a stored file through the component that owns it, for the
// durability test to watch from outside.
//
//   orin-durable-writer conninfo LINKCORE      the phone's name into Conninfo.ini
//   orin-durable-writer settings FOLDER        the music manager's vibo.cfg
//   orin-durable-writer tags TAGSMITH OPTIONS SONG   a new title into the song
#include <cstdio>
#include <string>

#include "LinkCore.h"
#include "orin/platform/library.h"
#include "orin/tagsmith/tagsmith.h"
#include "settings/app_settings.h"

namespace {

using namespace orin;

template <class Function>
Function entry(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<Function>(platform::GetProcAddress(module, name));
}

int writeConnInfo(const std::string& linkCore) {
  platform::ModuleHandle module = platform::LoadLibrary(linkCore);
  auto write = module ? entry<PFN_Conn_WriteConnData>(module, "Conn_WriteConnData") : nullptr;
  if (!write) return 3;
  write("TAVO M100", CONN_KEY_PHONE);
  platform::FreeLibrary(module);
  return 0;
}

int writeSettings(const std::string& folder) {
  musicmgr::AppSettings settings;
  settings.latestLibName = "Durable";
  musicmgr::SaveSettings(settings, folder);
  return 0;
}

int writeTags(const std::string& tagsmith, const std::string& options, const std::string& song) {
  platform::ModuleHandle module = platform::LoadLibrary(tagsmith);
  if (!module) return 3;
  auto init = entry<int32_t (*)(const char*)>(module, "InitializeTagsmithA");
  auto write = entry<int32_t (*)(const char*, const char*, const TagsmithTagBlock*, int32_t,
                                 int32_t, int32_t)>(module, "WriteTagA");
  if (!init || !write || !init(options.c_str())) return 3;
  TagsmithTagBlock block{};
  block.track = block.year = -1;
  block.title = "Durable";
  const int32_t result =
      write(song.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V1 | TAGSMITH_ID3V2, 0);
  platform::FreeLibrary(module);
  return result == TAGSMITH_OK ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "conninfo" && argc == 3) return writeConnInfo(argv[2]);
  if (mode == "settings" && argc == 3) return writeSettings(argv[2]);
  if (mode == "tags" && argc == 5) return writeTags(argv[2], argv[3], argv[4]);
  std::fputs(
      "usage: orin-durable-writer conninfo LINKCORE | settings FOLDER | tags TAGSMITH OPTIONS "
      "SONG\n",
      stderr);
  return 2;
}
