#pragma once
// The serial line to the phone's OBEX service: opens COM<port>, switches a
// Bluetooth phone's single port or a USB phone's modem port to OBEX
// ("AT+CPROT=0"), and owns the OBEX client on it.
#include <atomic>
#include <memory>
#include <string>

#include "obex_client.h"
#include "orin/platform/serial.h"

namespace orin::ferrylink {

// The units digit of a transport code: 3 = Bluetooth.
bool isBluetoothTransport(int32_t transport);

class PhoneLink {
 public:
  // nullptr when the port cannot be opened or does not switch to OBEX.
  static std::unique_ptr<PhoneLink> open(int32_t port, int32_t transport,
                                         const std::atomic<bool>* cancel);
  ObexClient& client() { return client_; }
  int fd() const { return port_->fd(); }

 private:
  PhoneLink(std::unique_ptr<platform::SerialPort> port, const std::atomic<bool>* cancel);
  std::unique_ptr<platform::SerialPort> port_;
  ObexClient client_;
};

}  // namespace orin::ferrylink
