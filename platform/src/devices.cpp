// Device setup: the present interfaces of a class, from real hardware and
// virtual devices, and the SERIALCOMM map kept in step with them.
#include "orin/platform/devices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "com_numbers.h"
#include "devices_sources.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "safe_open.h"

namespace orin::platform {

namespace {

using devices::PresentDevice;

// The device paths whose SERIALCOMM values this module gave out, with the
// identity of the device each was given to, so that a value is withdrawn
// when its device goes, even while its node still exists, and when another
// device has taken the node.
constexpr const char* kAssignedKey = "SOFTWARE\\Orin Platform\\Device Setup\\Assigned Ports";

// Numbers below are left to built-in ports, as Windows does.
constexpr int kFirstComNumber = 3;

constexpr const char* kModemClass = "{4D36E96D-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kUsbClass = "{36FC9E60-C465-11CF-8056-444553540000}";

bool isPort(const PresentDevice& device) { return device.role != DeviceRole::UsbDevice; }

// Serialises SERIALCOMM updates of all processes of this user.
class SerialCommLock {
 public:
  SerialCommLock() {
    if (auto runtime = privateRuntimeDir())
      fd_ = detail::openOwnFile(*runtime / "devices.lock", O_RDWR | O_CREAT);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~SerialCommLock() {
    if (fd_ >= 0) close(fd_);
  }
  SerialCommLock(const SerialCommLock&) = delete;
  SerialCommLock& operator=(const SerialCommLock&) = delete;

 private:
  int fd_ = -1;
};

bool nodeExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct Present {
  std::vector<PresentDevice> hardware;
  std::vector<PresentDevice> all;  // hardware, then virtual devices
};

ErrorCode gatherDevices(Present& out) {
  out.hardware = devices::hardwareDevices();
  out.all = out.hardware;
  return devices::virtualDevices(out.all);
}

ErrorCode gatherPorts(Present& out) {
  out.hardware = devices::hardwarePorts();
  out.all = out.hardware;
  return devices::virtualDevices(out.all);
}

// True when a claim made the value and its holder has died: the number's
// lock is free and still names the device.
bool leftByDeadClaim(const RegValue& value) {
  const auto number = comNumber(value.text);
  if (!number) return false;
  detail::UniqueFd lock(detail::lockComNumber(*number));
  return lock.valid() && detail::lockedDevice(lock.get()) == value.name;
}

// Removes the values of ports that are gone (a node that vanished, a port
// this module numbered, a claim whose holder died) and of nodes that another
// device has taken since they were numbered.
void removeStaleValues(const std::map<std::string, const PresentDevice*>& present) {
  std::set<std::string> withdrawn;
  for (const auto& value : registry::values(Hive::LocalMachine, kSerialCommKey)) {
    if (value.name.empty() || value.name[0] != '/') continue;
    const auto assignedTo = registry::readString(Hive::LocalMachine, kAssignedKey, value.name);
    const auto device = present.find(value.name);
    const bool stale = device == present.end()
                           ? assignedTo || !nodeExists(value.name) || leftByDeadClaim(value)
                           : assignedTo && *assignedTo != device->second->identity;
    if (stale) {
      registry::deleteValue(Hive::LocalMachine, kSerialCommKey, value.name);
      withdrawn.insert(value.name);
    }
  }
  for (const auto& value : registry::values(Hive::LocalMachine, kAssignedKey)) {
    if (!present.count(value.name) || withdrawn.count(value.name))
      registry::deleteValue(Hive::LocalMachine, kAssignedKey, value.name);
  }
}

// Gives the port the number remembered for its device, or else the lowest
// number from 3 up that no SERIALCOMM value uses, no ComNameClaim holds and
// no other device has had. The number's lock is held while the value is
// written and left empty, so a claim never takes the number over.
void assignNumber(const PresentDevice& port) {
  std::set<int> used;
  for (const auto& value : registry::values(Hive::LocalMachine, kSerialCommKey)) {
    if (auto n = comNumber(value.text)) used.insert(*n);
  }
  for (int n : detail::comNumberCandidates(port.identity, kFirstComNumber)) {
    if (used.count(n)) continue;
    detail::UniqueFd lock(detail::lockComNumber(n));
    if (!lock.valid()) continue;
    const std::string com = "COM" + std::to_string(n);
    registry::writeString(Hive::LocalMachine, kSerialCommKey, port.devicePath, com);
    registry::writeString(Hive::LocalMachine, kAssignedKey, port.devicePath, port.identity);
    detail::rememberComNumber(port.identity, n);
    return;
  }
}

void syncSerialCommWith(const Present& present) {
  SerialCommLock lock;
  std::map<std::string, const PresentDevice*> ports;
  for (const auto& device : present.all) {
    if (isPort(device)) ports.emplace(device.devicePath, &device);
  }
  removeStaleValues(ports);
  for (const auto& device : present.hardware) {
    if (isPort(device) &&
        !registry::readString(Hive::LocalMachine, kSerialCommKey, device.devicePath))
      assignNumber(device);
  }
}

std::optional<std::string> nonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string driverKey(const char* classGuid, int index) {
  char key[64];
  snprintf(key, sizeof key, "%s\\%04d", classGuid, index);
  return key;
}

DeviceInterface portInterface(const PresentDevice& device) {
  DeviceInterface out;
  out.devicePath = device.devicePath;
  out.description = nonEmpty(device.description);
  out.physicalObjectName = nonEmpty(device.physicalObjectName);
  out.locationInformation = nonEmpty(device.location);
  out.containerId = nonEmpty(device.container);
  out.portName = registry::readString(Hive::LocalMachine, kSerialCommKey, device.devicePath);
  std::string friendly = device.name;
  if (out.portName && !friendly.empty()) friendly += " (" + *out.portName + ")";
  out.friendlyName = nonEmpty(friendly);
  const int number = out.portName ? comNumber(*out.portName).value_or(0) : 0;
  out.driverKey =
      driverKey(device.role == DeviceRole::Modem ? kModemClass : kGuidPortsClass, number);
  return out;
}

DeviceInterface usbInterface(const PresentDevice& device, int index) {
  DeviceInterface out;
  out.devicePath = device.devicePath;
  out.friendlyName = nonEmpty(device.name);
  out.description = nonEmpty(device.description);
  out.physicalObjectName = nonEmpty(device.physicalObjectName);
  out.locationInformation = nonEmpty(device.location);
  out.driverKey = driverKey(kUsbClass, index);
  return out;
}

std::optional<DeviceRole> roleOfClass(std::string_view guid) {
  if (equalsIgnoringAsciiCase(guid, kGuidComPortInterface) ||
      equalsIgnoringAsciiCase(guid, kGuidPortsClass))
    return DeviceRole::SerialPort;
  if (equalsIgnoringAsciiCase(guid, kGuidModemInterface)) return DeviceRole::Modem;
  if (equalsIgnoringAsciiCase(guid, kGuidUsbDeviceInterface)) return DeviceRole::UsbDevice;
  return std::nullopt;
}

int portOrder(const DeviceInterface& port) {
  return port.portName ? comNumber(*port.portName).value_or(0) : 0;
}

}  // namespace

ErrorCode presentDeviceInterfaces(std::string_view classGuid, std::vector<DeviceInterface>& out) {
  out.clear();
  Present present;
  if (ErrorCode error = gatherDevices(present); error != kErrorSuccess) return error;
  syncSerialCommWith(present);
  const auto role = roleOfClass(classGuid);
  if (!role) return kErrorSuccess;
  int usbIndex = 0;
  for (const auto& device : present.all) {
    if (device.role != *role) continue;
    out.push_back(*role == DeviceRole::UsbDevice ? usbInterface(device, usbIndex++)
                                                 : portInterface(device));
  }
  if (*role != DeviceRole::UsbDevice) {
    std::stable_sort(out.begin(), out.end(),
                     [](const DeviceInterface& a, const DeviceInterface& b) {
                       return portOrder(a) < portOrder(b);
                     });
  }
  return kErrorSuccess;
}

void syncSerialComm() {
  Present present;
  if (gatherPorts(present) == kErrorSuccess) syncSerialCommWith(present);
}

}  // namespace orin::platform
