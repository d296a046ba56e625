/*
 * Builds the plain phone's ports. The first is a data-modem port with its own AT modem. The second
 * is added only when the options name a store directory; it starts as a modem and switches to OBEX
 * on the prepared store.
 */
#include "personality.h"

#include "at_modem.h"
#include "obex_switch_service.h"

namespace orin::phone {

std::unique_ptr<PortService> phoneModem(const PhoneOptions& options) {
  return std::make_unique<AtModem>(PhoneIdentity{options.model, options.imei}, options.faults);
}

std::unique_ptr<ObexPortService> fileStoreService(const PhoneOptions& options) {
  if (options.store.dir.empty()) return nullptr;
  auto store = std::make_shared<ObexStore>(options.store);
  store->prepare();
  return std::make_unique<ObexPortService>(store, options.faults);
}

std::vector<PortSpec> phonePorts(const PhoneOptions& options) {
  std::vector<PortSpec> ports;
  ports.push_back({"TAVO Mobile USB WMC Data Modem", phoneModem(options)});
  if (auto store = fileStoreService(options)) {
    // This port gets a second AtModem of its own from a fresh phoneModem call, not the first
    // port's.
    ports.push_back({"TAVO Mobile USB OBEX", std::make_unique<ObexSwitchService>(
                                                 phoneModem(options), std::move(store),
                                                 ObexSwitchService::Entry::CommandOrConnect)});
  }
  return ports;
}

}  // namespace orin::phone
