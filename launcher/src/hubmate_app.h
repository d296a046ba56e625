#pragma once
// The launcher's start: the command line, the single instance, the main
// window and the event loop.
#include <QStringList>
#include <string>

namespace orin::launcher {

// True when the command line after the program name is exactly "/tray".
bool isTrayCommandLine(const QStringList& arguments);

// Runs the launcher from its program folder; returns the exit code.
int runHubmate(const QStringList& arguments, const std::string& programDir);

}  // namespace orin::launcher
