// orin-phone: the phone's songs, playlists and memories from the command line.
#include <cstdio>
#include <string>

#include "phone_commands.h"

namespace {

using orin::tools::Command;

const char* const kUsage =
    "usage: orin-phone [--port COMn [--bluetooth]] COMMAND [ARGS]\n"
    "  search [--usb|--bluetooth] [--record]   find the phone; --record keeps the first found\n"
    "  identify                                model, IMEI and ports of the recorded phone\n"
    "  ls [--external]                         songs of a memory\n"
    "  put FILE... [--external] [--force]      copy songs to the phone (--force overwrites)\n"
    "  get NAME... --to DIR [--external]       copy phone songs into DIR\n"
    "  rm NAME... [--external]                 delete phone songs\n"
    "  playlists                               the phone's playlists\n"
    "  space                                   total and free bytes of each memory\n"
    "Without --port the phone of the recorded connection is used.\n"
    "Exit codes: 0 done, 1 failed, 2 usage, 3 no phone.\n";

// Options may come anywhere on the line. The first word that does not start with "--" is the
// command name, and the later ones are its arguments. Example: "put a.mp3 --force b.mp3" gives
// name put, args {a.mp3, b.mp3}, force true.
bool parse(int argc, char** argv, Command& command, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i past it, so the value is never
    // read as a command or file. A value-taking option at the end of the line is an error.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--port") {
      if (!value(command.port)) return false;
    } else if (arg == "--to") {
      if (!value(command.to)) return false;
    } else if (arg == "--external") {
      command.external = true;
    } else if (arg == "--bluetooth") {
      command.bluetooth = true;
    } else if (arg == "--usb") {
      command.usb = true;
    } else if (arg == "--record") {
      command.record = true;
    } else if (arg == "--force") {
      command.force = true;
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option: " + arg;
      return false;
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.args.push_back(arg);
    }
  }
  if (command.name.empty()) error = "no command";
  return !command.name.empty();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orin::tools;
  Command command;
  std::string error;
  // Help is shown only when --help or -h is the only argument; elsewhere they are parsed as usual.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!parse(argc, argv, command, error)) {
    fprintf(stderr, "orin-phone: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  if (command.name == "search") return runSearch(command);
  if (command.name == "identify") return runIdentify(command);
  // These six commands share one phone session; search and identify work through LinkCore alone.
  for (const char* name : {"ls", "put", "get", "rm", "playlists", "space"})
    if (command.name == name) return runSession(command);
  fprintf(stderr, "orin-phone: unknown command: %s\n%s", command.name.c_str(), kUsage);
  return kExitUsage;
}
