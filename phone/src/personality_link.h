#pragma once
// How the phone is linked to the PC. A plain phone only names its ports in
// SERIALCOMM; a USB or Bluetooth phone is also plugged in as devices, with
// the names the device search looks for:
//   USB: a data-modem port (answers AT), an OBEX port and the phone's USB
//        composite device;
//   USB modem only: the data-modem port (switched to OBEX with
//        "AT+CPROT=0") and the composite device, as Linux shows a phone
//        whose OBEX interface gets no tty;
//   Bluetooth: one Bluetooth serial port (answers AT) and a USB Bluetooth
//        radio.
// With UsbNames::Descriptors the USB ports are named by what the phone's
// descriptors say and carry its USB identity, so only the phone names
// table gives them the driver's names.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "personality.h"

namespace orin::phone {

std::optional<Link> linkFromName(std::string_view name);  // "usb", "usb-modem", "bluetooth"

// The ports of the phone for its link, the AT port first.
std::vector<PortSpec> linkPorts(const PhoneOptions& options);

// The phone's devices, plugged in for as long as the object lives.
class LinkDevices {
 public:
  // `readyLines` are the phone's "COMn DEVICE-PATH DESCRIPTION" lines, in
  // the order of linkPorts. nullptr with `error` set when a device cannot be
  // plugged in (nothing is left plugged in then).
  static std::unique_ptr<LinkDevices> plugIn(const PhoneOptions& options,
                                             const std::vector<std::string>& readyLines,
                                             std::string& error);
  ~LinkDevices();
  LinkDevices(const LinkDevices&) = delete;
  LinkDevices& operator=(const LinkDevices&) = delete;

 private:
  LinkDevices() = default;
  std::vector<std::string> ids_;
};

}  // namespace orin::phone
