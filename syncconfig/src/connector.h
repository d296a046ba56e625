#pragma once
// Calling the PIM connector (Mailbridge) for one data kind.
#include <string>

namespace orin::syncora {

// Loads "Mailbridge.dll" from programDir (else by name), then Initialize,
// SetProfile(profileKey, kind) and Terminate, stopping at the first non-zero
// answer, and unloads it. -1 when the library or one of its three entries is
// missing, else 0.
int callConnector(const std::string& programDir, const std::string& profileKey, int kind);

}  // namespace orin::syncora
