#pragma once
// Which ports a phone has and what serves each of them.
#include <memory>
#include <string>
#include <vector>

#include "obex_port_service.h"
#include "options.h"
#include "port_service.h"

namespace orin::phone {

struct PortSpec {
  std::string description;  // the device description the PC shows for the port
  std::unique_ptr<PortService> service;
};

// The ports of the phone the options describe: its data-modem port
// answering AT commands and, with a file store, its OBEX port (AT commands
// until an OBEX CONNECT or "AT+CPROT=0" switches it to OBEX).
std::vector<PortSpec> phonePorts(const PhoneOptions& options);

// The phone's AT modem, for one of its ports.
std::unique_ptr<PortService> phoneModem(const PhoneOptions& options);

// The file store's OBEX side; null when the options name no store.
std::unique_ptr<ObexPortService> fileStoreService(const PhoneOptions& options);

}  // namespace orin::phone
