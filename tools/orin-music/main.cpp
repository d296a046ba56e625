// orin-music: the music library and song tags from the command line.
#include <cstdio>
#include <string>

#include "music_commands.h"

namespace {

using orin::tools::MusicCommand;

const char* const kUsage =
    "usage: orin-music [--db FILE] COMMAND [ARGS]\n"
    "  info FILE...                   the tags and audio facts of each song, one field a line\n"
    "  add PATH... [--to LIBRARY]     add songs and folders of songs (to the main library)\n"
    "  list [LIBRARY]                 the songs of a library (tab-separated), the main one by "
    "default\n"
    "  libraries                      the names of the libraries\n"
    "Without --db the installed music manager's vibo.db is used.\n"
    "Exit codes: 0 done, 1 failed, 2 usage.\n";

// Options may come anywhere and take the next argument, with a repeat overriding the earlier
// value. The first other word is the command and the rest are its arguments. --help returns false
// at once with no error, before any checks, which main reads as a request for usage.
bool parse(int argc, char** argv, MusicCommand& command, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--db" || arg == "--to") {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      (arg == "--db" ? command.db : command.to) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      return false;
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.args.push_back(arg);
    }
  }
  // The checks run in order, and only the first failure is kept as the error.
  bool known = command.name == "info" || command.name == "add" || command.name == "list" ||
               command.name == "libraries";
  if (!known)
    error = command.name.empty() ? "no command" : "unknown command " + command.name;
  else if ((command.name == "info" || command.name == "add") && command.args.empty())
    error = command.name + " needs at least one path";
  else if ((command.name == "list" && command.args.size() > 1) ||
           (command.name == "libraries" && !command.args.empty()))
    error = "too many arguments";
  else if (!command.to.empty() && command.name != "add")
    error = "--to belongs to add";
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  MusicCommand command;
  std::string error;
  // False with no error means help: usage goes to stdout and the exit code is 0. Otherwise the
  // error and the usage go to stderr and the exit code is 2.
  if (!parse(argc, argv, command, error)) {
    if (!error.empty()) std::fprintf(stderr, "orin-music: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  // Every command returns 0 or 1, leaving 2 for usage errors.
  return orin::tools::runMusicCommand(command, stdout, stderr);
}
