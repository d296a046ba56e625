/*
 * Explains why a serial device cannot be used. The checks run in order, and the first that applies
 * wins: the device is missing, it is not readable and writable (with its group's name), other
 * processes hold it open (with their executables), or ModemManager is running. When none applies,
 * the reason keeps its default.
 */
#include "orin/platform/port_access.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "orin/platform/process.h"

namespace orin::platform {

namespace {

constexpr const char* kModemManagerName = "ModemManager";

std::string groupName(gid_t gid) {
  if (const group* found = getgrgid(gid)) return found->gr_name;
  return std::to_string(gid);
}

// A process's short name from /proc/PID/comm, readable for every process.
std::string processName(const char* pid) {
  std::ifstream comm(std::string("/proc/") + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

bool modemManagerRunning() {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = strtol(entry->d_name, &end, 10);
    // Skips entries that are not wholly a positive number, such as "self" and ".".
    if (*end != '\0' || pid <= 0) continue;
    if (processName(entry->d_name) == kModemManagerName) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

PortAccessDiagnosis diagnosePortAccess(const std::string& devicePath) {
  PortAccessDiagnosis diagnosis;
  diagnosis.devicePath = devicePath;
  struct stat info {};
  if (devicePath.empty() || stat(devicePath.c_str(), &info) != 0) {
    diagnosis.reason = PortAccessDiagnosis::Reason::Missing;
    return diagnosis;
  }
  // Only permission errors stop here; any other access failure goes on to the holder checks.
  if (access(devicePath.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
    diagnosis.reason = PortAccessDiagnosis::Reason::NotPermitted;
    diagnosis.group = groupName(info.st_gid);
    return diagnosis;
  }
  for (pid_t pid : portHolders(devicePath))
    diagnosis.holders.emplace_back(pid, processExecutable(pid));
  // ModemManager is checked only when no process was seen holding the node.
  if (!diagnosis.holders.empty())
    diagnosis.reason = PortAccessDiagnosis::Reason::HeldByProcesses;
  else if (modemManagerRunning())
    diagnosis.reason = PortAccessDiagnosis::Reason::HeldByModemManager;
  return diagnosis;
}

}  // namespace orin::platform
