#pragma once
// A port's byte stream is handled by a service: the AT modem on a modem
// port, a file store on an OBEX port. The service reads what the PC wrote and
// queues its answer on the port's output; it never touches the line itself,
// so it can be driven without a pseudo-terminal.
#include <chrono>
#include <string_view>

#include "port_output.h"

namespace orin::phone {

class PortService {
 public:
  virtual ~PortService() = default;
  // Bytes the PC wrote to the port, in arrival order and in any fragments.
  virtual void onBytes(std::string_view bytes, PortOutput& out) = 0;
  // The PC closed its last descriptor of the port, or opened the port
  // afresh: whatever it was doing on the line is over.
  virtual void onLineDropped() {}
  // Called every few hundred milliseconds with how long the PC has written
  // nothing.
  virtual void onQuiet(std::chrono::milliseconds) {}
};

}  // namespace orin::phone
