#pragma once
#include <cstdint>

namespace orin::linkcore {

// Sends the message (both parameters 0) to the launcher window "Orin PC
// Suite" and waits for it to be handled; without the window writes
// "[LINKCORE] Launcher Not Found".
void notifyLauncher(uint32_t message);

}  // namespace orin::linkcore
