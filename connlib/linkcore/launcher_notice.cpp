/*
 * Looks for the launcher window by title before sending, so a missing launcher only leads to a
 * debug line and no send.
 */
#include "launcher_notice.h"

#include "orin/platform/debug.h"
#include "orin/platform/window.h"

namespace orin::linkcore {

void notifyLauncher(uint32_t message) {
  static constexpr const char* kLauncherTitle = "Orin PC Suite";
  if (!platform::findWindow(kLauncherTitle)) {
    platform::OutputDebugString("[LINKCORE] Launcher Not Found");
    return;
  }
  platform::sendMessage(kLauncherTitle, message, 0, 0);
}

}  // namespace orin::linkcore
