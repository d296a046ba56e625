#include "personality_link.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "obex_switch_service.h"
#include "orin/platform/devices.h"

namespace orin::phone {

namespace {

using platform::DeviceRole;
using platform::VirtualDevice;

constexpr const char* kDataModemName = "TAVO Mobile USB WMC Data Modem";
constexpr const char* kObexName = "TAVO Mobile USB WMC OBEX Interface";
constexpr const char* kCompositeName = "TAVO Mobile Composite USB Device";
constexpr const char* kBluetoothPortName = "Standard Serial over Bluetooth link";
constexpr const char* kBluetoothPortDescription = "Bluetooth Serial Port";
constexpr const char* kRadioName = "Generic Bluetooth Radio";
// What the phone's USB descriptors call it, and its USB identity: no real
// device has vendor 0000, so the entries of the shipped phone names table
// for it name only this phone's ports.
constexpr const char* kDescriptorName = "TAVO Mobile";
constexpr const char* kUsbVendor = "0000";
constexpr const char* kUsbProduct = "0001";
constexpr const char* kModemInterface = "01";
constexpr const char* kObexInterface = "03";

std::string devicePathOf(const std::string& readyLine) {
  std::istringstream words(readyLine);
  std::string com, path;
  words >> com >> path;
  return path;
}

// A unique name for a device of this phone that has no tty.
std::string usbDevicePath(const char* what) {
  return "orin-virtual-phone/" + std::to_string(getpid()) + "/" + what;
}

std::string usbLocation(int interface) {
  return "USB virtual phone " + std::to_string(getpid()) + " interface " +
         std::to_string(interface);
}

// A port of the USB phone: named as its Windows driver names it, or by its
// descriptors with the USB identity that the phone names table knows.
VirtualDevice usbPort(DeviceRole role, const std::string& path, const char* driverName,
                      const char* interface, UsbNames names) {
  VirtualDevice port{role, path, driverName, driverName, usbLocation(atoi(interface))};
  if (names == UsbNames::Descriptors) {
    port.name = port.description = kDescriptorName;
    port.usb = {kUsbVendor, kUsbProduct, interface};
  }
  return port;
}

std::vector<VirtualDevice> devicesOf(const PhoneOptions& options,
                                     const std::vector<std::string>& paths) {
  const Link link = options.link;
  if ((link == Link::Usb && paths.size() >= 2) || (link == Link::UsbModem && !paths.empty())) {
    std::vector<VirtualDevice> devices = {
        {DeviceRole::UsbDevice, usbDevicePath("composite"), "", kCompositeName, usbLocation(0)},
        usbPort(DeviceRole::Modem, paths[0], kDataModemName, kModemInterface, options.usbNames)};
    if (link == Link::Usb)
      devices.push_back(
          usbPort(DeviceRole::SerialPort, paths[1], kObexName, kObexInterface, options.usbNames));
    return devices;
  }
  if (link == Link::Bluetooth && !paths.empty()) {
    return {{DeviceRole::UsbDevice, usbDevicePath("radio"), "", kRadioName, "USB Bluetooth radio"},
            {DeviceRole::SerialPort, paths[0], kBluetoothPortName, kBluetoothPortDescription,
             "Bluetooth"}};
  }
  return {};
}

}  // namespace

std::optional<Link> linkFromName(std::string_view name) {
  if (name == "usb") return Link::Usb;
  if (name == "usb-modem") return Link::UsbModem;
  if (name == "bluetooth") return Link::Bluetooth;
  return std::nullopt;
}

std::vector<PortSpec> linkPorts(const PhoneOptions& options) {
  auto modem = [&options] { return phoneModem(options); };
  using Entry = ObexSwitchService::Entry;
  // A port other than the OBEX interface switches to OBEX only when there
  // is a file store to reach.
  auto switchable = [&](bool obexInterface, Entry entry) -> std::unique_ptr<PortService> {
    auto store = fileStoreService(options);
    if (!store && !obexInterface) return modem();
    return std::make_unique<ObexSwitchService>(modem(), std::move(store), entry);
  };
  std::vector<PortSpec> ports;
  switch (options.link) {
    case Link::Plain: return phonePorts(options);
    case Link::Usb:
      ports.push_back({kDataModemName, modem()});
      ports.push_back({kObexName, switchable(true, Entry::CommandOrConnect)});
      break;
    case Link::UsbModem:
      // No OBEX interface: the file store is reached by switching the modem port.
      ports.push_back({kDataModemName, switchable(false, Entry::Command)});
      break;
    case Link::Bluetooth:
      // One port: its file store is reached by switching it to OBEX.
      ports.push_back({kBluetoothPortName, switchable(false, Entry::CommandOrConnect)});
      break;
  }
  return ports;
}

std::unique_ptr<LinkDevices> LinkDevices::plugIn(const PhoneOptions& options,
                                                 const std::vector<std::string>& readyLines,
                                                 std::string& error) {
  std::unique_ptr<LinkDevices> devices(new LinkDevices);
  std::vector<std::string> paths;
  for (const auto& line : readyLines) paths.push_back(devicePathOf(line));
  for (const auto& device : devicesOf(options, paths)) {
    auto id = platform::plugVirtualDevice(device);
    if (!id) {
      error = "cannot plug in " + device.description + " (error " +
              std::to_string(platform::lastError()) + ")";
      return nullptr;
    }
    devices->ids_.push_back(*id);
  }
  return devices;
}

LinkDevices::~LinkDevices() {
  for (const auto& id : ids_) platform::unplugVirtualDevice(id);
}

}  // namespace orin::phone
