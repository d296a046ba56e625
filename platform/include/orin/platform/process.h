#pragma once
// Processes and the shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace orin::platform {

struct ProcessInfo {
  pid_t pid = 0;
  std::string executable;  // /proc/PID/exe; empty when not readable
};

// Every process of the machine whose executable can be read.
std::vector<ProcessInfo> listProcesses();

// The executable of one process; empty when gone or not readable.
std::string processExecutable(pid_t pid);

// Processes (other than this one) that hold the device open, from /proc.
std::vector<pid_t> portHolders(const std::string& devicePath);

// ShellExecute(nullptr, "open", file, parameters, directory, ...).
// An executable file is started detached with the parameters split as a
// command line (double quotes group words); any other file or URL goes to
// xdg-open. True when the start succeeded; the last error is set otherwise.
bool shellExecuteOpen(const std::string& file, const std::string& parameters = {},
                      const std::string& directory = {});

// Splits a Windows-style command line into arguments.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

}  // namespace orin::platform
