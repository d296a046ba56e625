#pragma once
// The wizard's use of the connection library, loaded by name for each use
// and released again.
#include <optional>

#include "found_phone.h"

namespace orin::wizard {

// The recorded connection (GetConnCommData); nullopt when the library cannot
// be loaded or the record is incomplete.
std::optional<ChosenConnection> loadRecordedConnection();

// Writes the chosen connection key by key: phone, port, device, transport,
// IMEI, and the modem port when there is one. False when the library
// cannot be loaded or lacks the entry point.
bool writeConnection(const ChosenConnection& chosen, int transport);

// Sends a message to the launcher window; false when it is not running.
bool notifyLauncher(uint32_t message);

}  // namespace orin::wizard
