#pragma once
// The device search: finds the serial ports that lead to a phone for a cable
// kind, probes them with AT commands and reports one connection per
// answering phone port. Conn_SelectDeviceEnable and the connection wizard
// both run it.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LinkCore.h"
#include "orin/platform/port_access.h"

namespace orin::connlib {

// A candidate whose port could not be opened: another program held it or
// the user may not open it; the diagnosis tells which.
struct BusyPort {
  std::string portText;  // "COM5"
  platform::PortAccessDiagnosis diagnosis;
};

struct SearchOutcome {
  // 1 = at least one connection appended, 2 = no phone port found, 0 = the
  // Windows version could not be read (USB and IrDA searches).
  int result = 2;
  std::vector<BusyPort> busyPorts;
  // How many ports of the cable kind were probed.
  size_t candidatePorts = 0;
  // Messages of the device scans that failed (the wizard logs them).
  std::vector<std::string> usbScanErrors;
};

// Searches for phones on cable kind 1 (USB), 2 (Bluetooth) or 3 (IrDA) and
// calls `append` with each connection found (transport 0), in candidate
// order. Ports are probed concurrently; the connections and their order are
// those of probing the candidates one after another.
// `cancel`, when given, may be raised by another thread: the probes then
// stop at their next read, free their ports, and nothing more is appended.
SearchOutcome SearchPhones(int kind, const std::function<void(const ConnCommData&)>& append,
                           const std::atomic<bool>* cancel = nullptr);

// The music manager's port list for cable kind 1 (USB) or 2 (Bluetooth):
// the port texts in list order; the last one is the one to select. Empty
// when no port is usable (also when the device scan failed).
std::vector<std::string> ListMusicManagerPorts(int kind);

}  // namespace orin::connlib
