#include "personality.h"

#include "at_modem.h"

namespace orin::phone {

std::vector<PortSpec> phonePorts(const PhoneOptions& options) {
  std::vector<PortSpec> ports;
  ports.push_back({"TAVO Mobile USB WMC Data Modem",
                   std::make_unique<AtModem>(PhoneIdentity{options.model, options.imei},
                                             options.faults)});
  return ports;
}

}  // namespace orin::phone
