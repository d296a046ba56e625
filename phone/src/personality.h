#pragma once
// Which ports a phone has and what serves each of them.
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "port_service.h"

namespace orin::phone {

struct PortSpec {
  std::string description;  // the device description the PC shows for the port
  std::unique_ptr<PortService> service;
};

// The ports of the phone the options describe: its data-modem port
// answering AT commands.
std::vector<PortSpec> phonePorts(const PhoneOptions& options);

}  // namespace orin::phone
