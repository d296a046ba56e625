#pragma once
// The program's start: single instance, the "SC" argument, the phone's
// profile key, the default settings, then the main window.
#include <QStringList>
#include <string>

namespace orin::syncora {

inline constexpr const char* kSyncoraMutex = "SYNCORAM";
inline constexpr const char* kSyncoraClass = "SYNCORA";

// The first argument with every '-' removed equals "SC", ignoring case.
bool isSyncoraArgument(const QStringList& arguments);

// Runs the program; programDir holds its language file and the connector.
// arguments are those after the program name. Returns the exit code.
int runSyncora(const QStringList& arguments, const std::string& programDir);

}  // namespace orin::syncora
