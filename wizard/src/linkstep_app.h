#pragma once
// The wizard's start: single instance, language file, settings, scan log,
// then the frame.
#include <QStringList>
#include <string>

namespace orin::wizard {

inline constexpr const char* kLanguageFile = "Linkstep.opt";
inline constexpr const char* kLanguageSection = "LINKSTEP";

// Runs the wizard; programDir is the folder that holds the language file.
// arguments are the command-line arguments after the program name; any
// argument selects the security-check mode. Returns the exit code.
int runLinkstep(const QStringList& arguments, const std::string& programDir);

}  // namespace orin::wizard
