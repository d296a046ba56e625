#pragma once
// Device setup (SetupDiGetClassDevs with DIGCF_PRESENT | DIGCF_DEVICEINTERFACE
// and the device registry properties) on Linux.
//
// Two sources are merged: real hardware found through libudev (USB CDC-ACM
// and USB-serial ttys, Bluetooth rfcomm ttys, USB devices) and virtual
// devices that a program of this user has plugged in (the virtual phone).
// A virtual device is a small declaration file in runtimeDir()/devices that
// records the declaring process; once that process is gone the declaration
// is ignored and removed.
//
// Every serial port present has a COM number in the SERIALCOMM map of the
// registry store (value name = the device path, data = "COMn"). A virtual
// port holds its number through a ComNameClaim of the declaring process.
// A hardware port gets the number remembered for its device (USB vendor,
// product, serial number or USB socket, and interface; an rfcomm binding),
// or else the lowest number from COM3 up that is free and that no other
// device has had, and keeps it while it is present. Its value is withdrawn
// when it goes or when another device has taken its node. Values whose
// device node has vanished, or that a claim left behind when its holder
// died, are removed; other values are left alone.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orin/platform/errors.h"

namespace orin::platform {

// Interface classes that can be enumerated.
inline constexpr const char* kGuidComPortInterface = "{86E0D1E0-8089-11D0-9CE4-08003E301F73}";
inline constexpr const char* kGuidModemInterface = "{2C7089AA-2E0E-11D1-B114-00C04FC2AAE4}";
// The Ports (COM & LPT) class: every serial port that is not a modem.
inline constexpr const char* kGuidPortsClass = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kGuidUsbDeviceInterface = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

// One present device interface with the properties of its device. A
// property the device does not have is nullopt, as a failed
// SetupDiGetDeviceRegistryProperty.
struct DeviceInterface {
  std::string devicePath;                          // the interface path (a tty node for ports)
  std::optional<std::string> friendlyName;         // SPDRP_FRIENDLYNAME, "<name> (COM7)" for ports
  std::optional<std::string> description;          // SPDRP_DEVICEDESC
  std::optional<std::string> portName;             // "PortName" of the hardware key ("COM7")
  std::optional<std::string> physicalObjectName;   // SPDRP_PHYSICAL_DEVICE_OBJECT_NAME
  std::optional<std::string> locationInformation;  // SPDRP_LOCATION_INFORMATION ("USB ..." for USB)
  std::optional<std::string> driverKey;            // SPDRP_DRIVER
  // DEVPKEY_Device_ContainerId: the same for every port of one physical
  // device (a USB phone's modem and OBEX ports); nullopt when unknown.
  std::optional<std::string> containerId;
};

// The present interfaces of the class (GUID text, any letter case), ports in
// COM number order. An unknown class has no interfaces. kErrorSuccess, or the
// error that kept the device list from being built (the list is then empty).
ErrorCode presentDeviceInterfaces(std::string_view classGuid, std::vector<DeviceInterface>& out);

// What a virtual device is to the system.
enum class DeviceRole {
  SerialPort,  // a COM port: in the COM-port interface class and the Ports class
  Modem,       // a modem on a COM port: in the modem interface class
  UsbDevice,   // a USB device: in the USB device interface class
};

// A USB port's vendor, product and interface number, in hex as lsusb and
// sysfs show them; empty when the port is not on USB.
struct UsbPortId {
  std::string vendor, product, interface;
};

struct VirtualDevice {
  DeviceRole role = DeviceRole::SerialPort;
  std::string devicePath;   // the tty node of a port; any unique text for a USB device
  std::string name;         // friendly name; ports show it as "<name> (COMn)"
  std::string description;  // device description
  std::string location;     // location information; begin with "USB" for a USB port
  // A port with a USB identity is named from the phone names table as a
  // real one is; `name` is then what its descriptors say, kept when the
  // table does not list it.
  UsbPortId usb = {};
};

// Declares the device present for as long as this process lives (or until
// unplugVirtualDevice). A port keeps the COM name SERIALCOMM already gives
// its device path; otherwise it claims one for as long as it is plugged in.
// Returns the declaration's id, or nullopt with the last error set. For a
// port, `comName` receives its "COMn".
std::optional<std::string> plugVirtualDevice(const VirtualDevice& device,
                                             std::string* comName = nullptr);

// Removes a declaration of this process. False when there is none with the id.
bool unplugVirtualDevice(const std::string& id);

// RegisterDeviceNotification: arrivals and removals of device interfaces,
// from udev for real hardware and from the declarations for virtual
// devices. A virtual device also leaves when its declaring process dies.
// A virtual device that came and went before the monitor could read its
// declaration is reported as an arrival and a removal with an empty path.
struct DeviceChange {
  enum Kind { Arrival, Removal } kind = Arrival;
  std::string devicePath;  // empty for a device that came and went unread
};

class DeviceChangeMonitor {
 public:
  // nullptr with the last error set when the monitor cannot be set up.
  static std::unique_ptr<DeviceChangeMonitor> create();
  ~DeviceChangeMonitor();
  DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
  DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;

  // Becomes readable when changes wait (for poll or a QSocketNotifier).
  int fd() const;
  // The changes since the last call, oldest first; SERIALCOMM is brought in
  // step before they are returned. Never blocks.
  std::vector<DeviceChange> takeChanges();

 private:
  struct State;
  explicit DeviceChangeMonitor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Brings SERIALCOMM in step with the ports present now (every
// presentDeviceInterfaces call does this too).
void syncSerialComm();

}  // namespace orin::platform
