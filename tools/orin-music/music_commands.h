#pragma once
// The commands of orin-music. Each prints to out/err and returns the exit
// code: 0 done, 1 failed.
#include <cstdio>
#include <string>
#include <vector>

namespace orin::tools {

struct MusicCommand {
  std::string name;               // info, add, list, libraries
  std::vector<std::string> args;  // files, folders or the library name
  std::string to;                 // add: target library (empty = the main library)
  std::string db;                 // database file (empty = the installed music manager's)
};

int runMusicCommand(const MusicCommand& command, FILE* out, FILE* err);

}  // namespace orin::tools
