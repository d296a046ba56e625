#pragma once
// A port's byte stream is handled by a service: the AT modem on a modem
// port, a file store on an OBEX port. The service reads what the PC wrote and
// queues its answer on the port's output; it never touches the line itself,
// so it can be driven without a pseudo-terminal.
#include <string_view>

#include "port_output.h"

namespace orin::phone {

class PortService {
 public:
  virtual ~PortService() = default;
  // Bytes the PC wrote to the port, in arrival order and in any fragments.
  virtual void onBytes(std::string_view bytes, PortOutput& out) = 0;
};

}  // namespace orin::phone
