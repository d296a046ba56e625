#pragma once
// The music manager's process: start argument, single instance, language
// file, then the main dialog until it closes.
#include <QStringList>
#include <string>

namespace orin::musicmgr {

struct RunOptions {
  int splashMilliseconds = 1000;
};

// arguments: the command line after the program name; programDir holds
// vibo.opt, vibo.cfg and vibo.db. Returns the exit code (always 0).
int runVibo(const QStringList& arguments, const std::string& programDir, RunOptions options = {});

// Asks the top-level windows titled title (every window when the title is
// empty) whether they are the music manager, and restores or raises the
// first that answers. False when none did.
bool activatePreviousInstance(const std::string& title);

}  // namespace orin::musicmgr
