#pragma once
// The phone as the PC sees it: its ports plugged in as pseudo-terminals with
// COM names in SERIALCOMM, each port's byte stream handed to its service and
// the service's answers written back on time.
#include <memory>
#include <string>
#include <vector>

#include "event_loop.h"
#include "options.h"
#include "personality.h"
#include "pty_port.h"

#include "orin/platform/com_name_claim.h"

namespace orin::phone {

class VirtualPhone {
 public:
  // `serialNumber` stands for the USB serial number: the phone's ports keep
  // their COM numbers from one run to the next, as a real phone's do.
  VirtualPhone(EventLoop& loop, Faults faults, std::string serialNumber);
  ~VirtualPhone();
  VirtualPhone(const VirtualPhone&) = delete;
  VirtualPhone& operator=(const VirtualPhone&) = delete;

  // Opens and names a port for every spec. False with `error` set (and
  // nothing left plugged in) on failure.
  bool plugIn(std::vector<PortSpec> specs, std::string& error);
  // Closes every port and removes its COM name, as a phone pulled out.
  void unplug();

  // One line per port: "COMn DEVICE-PATH DESCRIPTION".
  std::vector<std::string> readyLines() const;

 private:
  class Port;
  bool plugIn(PortSpec spec, std::string& error);
  void startFlood();
  void vanish();

  EventLoop& loop_;
  Faults faults_;
  std::string serialNumber_;
  std::vector<std::unique_ptr<Port>> ports_;
};

}  // namespace orin::phone
