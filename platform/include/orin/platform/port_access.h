#pragma once
// Why a serial port cannot be opened, in terms a user can act on: the port
// is gone, the user may not open it (not in the group that owns it), or a
// program holds it — named when its descriptors can be seen, and
// ModemManager when that service runs and nothing visible holds the port
// (it runs as root, so its descriptors do not show in the user's /proc).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace orin::platform {

struct PortAccessDiagnosis {
  enum class Reason { Missing, NotPermitted, HeldByProcesses, HeldByModemManager, Unknown };
  Reason reason = Reason::Unknown;
  std::string devicePath;
  // NotPermitted: the group whose members may open the device ("dialout").
  std::string group;
  // HeldByProcesses: pid and program path of each holder.
  std::vector<std::pair<pid_t, std::string>> holders;
};

// Diagnoses a port whose open has just failed. Does not open the port.
PortAccessDiagnosis diagnosePortAccess(const std::string& devicePath);

// True when a process named ModemManager runs (seen by its name, which
// /proc shows for every user's processes).
bool modemManagerRunning();

}  // namespace orin::platform
