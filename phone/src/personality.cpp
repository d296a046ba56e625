#include "personality.h"

#include "at_modem.h"
#include "obex_port_service.h"

namespace orin::phone {

std::vector<PortSpec> phonePorts(const PhoneOptions& options) {
  std::vector<PortSpec> ports;
  ports.push_back({"TAVO Mobile USB WMC Data Modem",
                   std::make_unique<AtModem>(PhoneIdentity{options.model, options.imei},
                                             options.faults)});
  if (!options.store.dir.empty()) {
    auto store = std::make_shared<ObexStore>(options.store);
    store->prepare();
    ports.push_back({"TAVO Mobile USB OBEX", std::make_unique<ObexPortService>(store, options.faults)});
  }
  return ports;
}

}  // namespace orin::phone
