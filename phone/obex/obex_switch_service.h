#pragma once
// A Bluetooth phone's single serial port: AT commands until the PC sends
// "AT+CPROT=0", which the phone answers with "CONNECT" and then speaks OBEX
// to its file store; after the PC's OBEX DISCONNECT it takes AT commands
// again.
#include <memory>
#include <string>

#include "obex_port_service.h"

namespace orin::phone {

class ObexSwitchService : public PortService {
 public:
  ObexSwitchService(std::unique_ptr<PortService> modem, std::unique_ptr<ObexPortService> obex);
  void onBytes(std::string_view bytes, PortOutput& out) override;

 private:
  std::unique_ptr<PortService> modem_;
  std::unique_ptr<ObexPortService> obex_;
  std::string line_;
  bool obexMode_ = false;
};

}  // namespace orin::phone
