#pragma once
// The two sources of present devices behind presentDeviceInterfaces.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orin/platform/devices.h"

namespace orin::platform::devices {

struct PresentDevice {
  DeviceRole role = DeviceRole::SerialPort;
  std::string devicePath;
  std::string name;
  std::string description;
  std::string location;
  std::string physicalObjectName;
  // The same for every function of one physical device (empty when unknown).
  std::string container;
  // What names a hardware port for good, whatever node it gets: the key of
  // its COM number.
  std::string identity;
};

// Real hardware through libudev; empty when udev is not available.
std::vector<PresentDevice> hardwareDevices();
// The serial ports of the real hardware alone: the cheap part of the scan.
std::vector<PresentDevice> hardwarePorts();

// The identity of one interface of a USB device, as Windows names a device
// instance: "USB\VID_vvvv&PID_pppp&MI_ii\<serial number>", or with
// "PORT_<USB path>" when the device has no serial number. Empty when the
// facts are missing.
std::string usbPortIdentity(const std::string& vendor, const std::string& product,
                            const std::string& serial, const std::string& usbPath,
                            const std::string& interface);

// The Bluetooth controllers in the class folder (/sys/class/bluetooth) that
// are not on USB (UART, SDIO, ...), as Bluetooth radios in the USB device
// class, so that the radio test finds them as it finds a USB radio.
std::vector<PresentDevice> nonUsbBluetoothRadios(const std::filesystem::path& classDir);

// The folder of the virtual-device declarations (nullopt, last error set,
// when the runtime folder is unsafe), and the extension of a declaration
// file.
std::optional<std::filesystem::path> declarationDir();
inline constexpr const char* kDeclarationExtension = ".device";

struct Declaration {
  PresentDevice device;
  pid_t pid = 0;  // the declaring process
  UsbPortId usb;
};

// The declaration in the file when its process still lives. Only a regular
// file of this user is read (never through a link), and only a small one.
std::optional<Declaration> readLiveDeclaration(const std::filesystem::path& file);

// Live declarations of virtual devices, oldest first; declarations of dead
// processes are removed. kErrorSuccess or the error that kept the folder
// from being read.
ErrorCode virtualDevices(std::vector<PresentDevice>& out);

}  // namespace orin::platform::devices
