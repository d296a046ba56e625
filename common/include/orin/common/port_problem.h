#pragma once
// The text that tells a user why the suite could not open a phone's port
// and what to do about it. Every program that reports a port failure
// (the wizard's search, the music manager's connect, the launcher) uses it.
#include <QString>
#include <functional>

#include "orin/platform/port_access.h"

namespace orin::common {

// A program's language text by name; empty when the program has none.
using TextLookup = std::function<QString(const char* name)>;

// One paragraph for the port ("COM5"). The program's own texts are used
// when it has them (IDS_PORT_HELD "%1 port, %2 holders", IDS_PORT_DENIED
// "%1 port, %2 device, %3 group", IDS_PORT_MODEMMANAGER "%1 port"),
// otherwise the English ones.
QString describePortProblem(const QString& port, const platform::PortAccessDiagnosis& diagnosis,
                            const TextLookup& text = {});

}  // namespace orin::common
