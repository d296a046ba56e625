// Real hardware: serial ttys of USB and Bluetooth, and USB devices, named as
// the Windows device manager would show them.
#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "devices_names.h"
#include "devices_sources.h"

namespace orin::platform::devices {

namespace {

constexpr const char* kRadioDescription = "Generic Bluetooth Radio";

// One deleter serves all three handle types, so each unique_ptr calls the matching unref.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, UdevDeleter>;
using DevicePtr = std::unique_ptr<udev_device, UdevDeleter>;

// Returns an empty string for a null device or a missing attribute, so callers can pass parent
// lookups that found nothing.
std::string attribute(udev_device* device, const char* name) {
  if (!device) return {};
  const char* value = udev_device_get_sysattr_value(device, name);
  return value ? value : "";
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The serial ttys that can lead to a phone; matching them by name keeps the
// scan from looking at every console and built-in port.
constexpr const char* kPortNames[] = {"ttyACM*", "ttyUSB*", "rfcomm*"};

// Calls `visit` for every device of the subsystem (and device type, if any)
// whose name matches one of the patterns (any name without patterns).
template <typename Visit>
void forEachDevice(udev* context, const char* subsystem, const char* devtype,
                   std::span<const char* const> names, Visit visit) {
  // A failed enumerator or scan means no device is visited at all, not an error.
  EnumeratePtr enumerate(udev_enumerate_new(context));
  if (!enumerate) return;
  udev_enumerate_add_match_subsystem(enumerate.get(), subsystem);
  // Several sysname patterns select a device matching any of them; an empty span adds none, so
  // every device of the subsystem qualifies.
  for (const char* name : names) udev_enumerate_add_match_sysname(enumerate.get(), name);
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    DevicePtr device(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
    if (!device) continue;
    // The device type is checked on each device after the scan, not through the enumerator.
    if (devtype) {
      const char* type = udev_device_get_devtype(device.get());
      if (!type || std::string_view(type) != devtype) continue;
    }
    // The device is unreferenced when this iteration ends, so visit must not keep the pointer.
    visit(device.get());
  }
}

// CDC-ACM control interfaces with an AT-command protocol (V.25ter and the
// like) are modems; everything else is a plain serial port.
bool isAtModemInterface(udev_device* interface) {
  const std::string protocol = attribute(interface, "bInterfaceProtocol");
  // Both values are two hex characters, so comparing them as strings orders them like numbers:
  // "01" to "06" is a modem, while "00", "0A" or "ff" is a serial port.
  return attribute(interface, "bInterfaceClass") == "02" && protocol >= "01" && protocol <= "06";
}

void addTty(udev_device* tty, const std::vector<PhonePortName>& phoneNames,
            std::vector<PresentDevice>& out) {
  const char* node = udev_device_get_devnode(tty);
  const std::string sysname = udev_device_get_sysname(tty);
  // A tty without a device node cannot be opened, so it is left out.
  if (!node) return;
  PresentDevice device;
  device.devicePath = node;
  device.physicalObjectName = "\\Device\\" + sysname;
  if (startsWith(sysname, "rfcomm")) {
    device.name = "Standard Serial over Bluetooth link";
    device.description = "Bluetooth Serial Port";
    device.location = "Bluetooth";
    // An rfcomm number is the user's binding of one remote device.
    device.identity = "BLUETOOTH\\" + sysname;
    out.push_back(device);
    return;
  }
  if (!startsWith(sysname, "ttyACM") && !startsWith(sysname, "ttyUSB")) return;
  // Parent lookups borrow references owned by the tty and are not unreferenced here; either may be
  // null, which attribute() tolerates.
  udev_device* interface =
      udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_interface");
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
  if (startsWith(sysname, "ttyACM") && isAtModemInterface(interface))
    device.role = DeviceRole::Modem;
  // The phone's Windows driver name when the phone is in the table, else
  // what its USB descriptors say.
  std::string name =
      phonePortName(phoneNames, attribute(usb, "idVendor"), attribute(usb, "idProduct"),
                    attribute(interface, "bInterfaceNumber"))
          .value_or(attribute(interface, "interface"));
  // The name falls back in order: the phone table, the interface string, the device's product
  // string, then a generic name chosen by role.
  if (name.empty()) name = attribute(usb, "product");
  if (name.empty()) name = device.role == DeviceRole::Modem ? "USB Modem" : "USB Serial Port";
  device.name = name;
  device.description = name;
  // The location uses the USB device's sysname, such as "USB 1-2", or the tty's own name when no
  // USB parent was found.
  device.location = std::string("USB ") + (usb ? udev_device_get_sysname(usb) : sysname.c_str());
  if (usb) device.container = udev_device_get_syspath(usb);
  device.identity = usbPortIdentity(
      attribute(usb, "idVendor"), attribute(usb, "idProduct"), attribute(usb, "serial"),
      usb ? udev_device_get_sysname(usb) : "", attribute(interface, "bInterfaceNumber"));
  // When the USB facts are incomplete, the node path keeps the identity non-empty.
  if (device.identity.empty()) device.identity = device.devicePath;
  out.push_back(device);
}

bool hasBluetoothInterface(udev* context, udev_device* usb) {
  // A device class of "e0" marks the whole device as a wireless controller; only otherwise are its
  // interfaces searched for class e0, subclass 01, protocol 01, the Bluetooth programming
  // interface.
  bool found = attribute(usb, "bDeviceClass") == "e0";
  EnumeratePtr enumerate(udev_enumerate_new(context));
  // If the enumerator cannot be created, the device-class answer stands.
  if (found || !enumerate) return found;
  udev_enumerate_add_match_parent(enumerate.get(), usb);
  udev_enumerate_add_match_sysattr(enumerate.get(), "bInterfaceClass", "e0");
  udev_enumerate_add_match_sysattr(enumerate.get(), "bInterfaceSubClass", "01");
  udev_enumerate_add_match_sysattr(enumerate.get(), "bInterfaceProtocol", "01");
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return false;
  return udev_enumerate_get_list_entry(enumerate.get()) != nullptr;
}

void addUsbDevice(udev* context, udev_device* usb, std::vector<PresentDevice>& out) {
  PresentDevice device;
  device.role = DeviceRole::UsbDevice;
  const char* node = udev_device_get_devnode(usb);
  // A USB device without a node still gets a non-empty path, its sysfs path.
  device.devicePath = node ? node : udev_device_get_syspath(usb);
  device.physicalObjectName = "\\Device\\USBPDO-" + attribute(usb, "devnum");
  device.location = std::string("USB ") + udev_device_get_sysname(usb);
  std::string product = attribute(usb, "product");
  // A product string that already says "Bluetooth" is kept; otherwise a radio is shown under the
  // generic radio description.
  if (hasBluetoothInterface(context, usb) && product.find("Bluetooth") == std::string::npos)
    product = kRadioDescription;
  device.description = product.empty() ? "USB Device" : product;
  out.push_back(device);
}

// "hci0", not a connection entry such as "hci0:11".
bool isControllerName(const std::string& name) {
  // "hci0" passes; "hci" fails on length and "hci0:11" on the ':'.
  return name.size() > 3 && startsWith(name, "hci") &&
         std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::vector<PresentDevice> nonUsbBluetoothRadios(const std::filesystem::path& classDir) {
  std::vector<PresentDevice> out;
  std::error_code ec;
  // With the error code, a missing folder ends the loop at once instead of throwing, so the result
  // is empty.
  for (const auto& entry : std::filesystem::directory_iterator(classDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!isControllerName(name)) continue;
    // The class entry is a link; resolving it gives the device's sysfs path, and a "/usb" part in
    // it means the controller sits on USB.
    const std::string device = std::filesystem::canonical(entry.path(), ec).string();
    if (ec || device.find("/usb") != std::string::npos)
      continue;  // a USB radio is found as a USB device
    PresentDevice radio;
    radio.role = DeviceRole::UsbDevice;
    radio.devicePath = device;
    radio.physicalObjectName = "\\Device\\" + name;
    radio.location = "Bluetooth " + name;
    radio.description = kRadioDescription;
    out.push_back(std::move(radio));
  }
  // Locations compare as strings, so "Bluetooth hci10" sorts before "Bluetooth hci2".
  std::sort(out.begin(), out.end(),
            [](const PresentDevice& a, const PresentDevice& b) { return a.location < b.location; });
  return out;
}

std::string usbPortIdentity(const std::string& vendor, const std::string& product,
                            const std::string& serial, const std::string& usbPath,
                            const std::string& interface) {
  // The vendor "12d1", product "1506", no serial, path "1-2" and interface "00" give
  // "USB\VID_12d1&PID_1506&MI_00\PORT_1-2".
  if (vendor.empty() || product.empty() || interface.empty()) return {};
  // Without a serial number only the USB socket tells two such devices apart.
  const std::string instance = serial.empty() ? "PORT_" + usbPath : serial;
  // With neither a serial number nor a USB path nothing tells the device apart, so no identity is
  // given.
  if (instance == "PORT_") return {};
  return "USB\\VID_" + vendor + "&PID_" + product + "&MI_" + interface + "\\" + instance;
}

std::vector<PresentDevice> hardwarePorts() {
  std::vector<PresentDevice> out;
  UdevPtr context(udev_new());
  if (!context) return out;
  // The phone table is read once per scan and shared by every tty.
  const auto phoneNames = installedPhonePortNames();
  forEachDevice(context.get(), "tty", nullptr, kPortNames,
                [&](udev_device* d) { addTty(d, phoneNames, out); });
  std::sort(out.begin(), out.end(), [](const PresentDevice& a, const PresentDevice& b) {
    return a.devicePath < b.devicePath;
  });
  return out;
}

std::vector<PresentDevice> hardwareDevices() {
  // The ports come from a scan with its own udev context, then USB devices are added through a
  // second one.
  std::vector<PresentDevice> out = hardwarePorts();
  UdevPtr context(udev_new());
  if (!context) return out;
  forEachDevice(context.get(), "usb", "usb_device", {},
                [&](udev_device* d) { addUsbDevice(context.get(), d, out); });
  // Stable, so entries with the same path keep their order.
  std::stable_sort(out.begin(), out.end(), [](const PresentDevice& a, const PresentDevice& b) {
    return a.devicePath < b.devicePath;
  });
  // Radios not on USB are appended after the sort, so they always come last, in their own location
  // order.
  for (auto& radio : nonUsbBluetoothRadios("/sys/class/bluetooth")) out.push_back(std::move(radio));
  return out;
}

}  // namespace orin::platform::devices
