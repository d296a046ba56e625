#pragma once
// The two sources of present devices behind presentDeviceInterfaces.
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
};

// Real hardware through libudev; empty when udev is not available.
std::vector<PresentDevice> hardwareDevices();

// Live declarations of virtual devices, oldest first; declarations of dead
// processes are removed. kErrorSuccess or the error that kept the folder
// from being read.
ErrorCode virtualDevices(std::vector<PresentDevice>& out);

}  // namespace orin::platform::devices
