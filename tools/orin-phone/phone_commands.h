#pragma once
// The subcommands of orin-phone. Each returns the program's exit code.
#include <string>
#include <vector>

namespace orin::tools {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNoPhone = 3 };

struct Command {
  std::string name;
  std::vector<std::string> args;  // files or names
  std::string port;               // --port COMn
  std::string to;                 // --to DIR
  bool external = false, bluetooth = false, usb = false, record = false, force = false;
};

int runSearch(const Command& command);
int runIdentify(const Command& command);
// ls, put, get, rm, playlists, space: a phone session through Ferrylink.
int runSession(const Command& command);

}  // namespace orin::tools
