// The candidate list: device setup on Windows 2000 and later, SERIALCOMM on
// NT 4, the Enum tree on Windows 95/98/Me.
#include "discovery_ports.h"

#include <array>
#include <cstdio>
#include <optional>

#include "orin/platform/ascii_case.h"
#include "orin/platform/devices.h"
#include "orin/platform/errors.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "text_util.h"

namespace orin::connlib::discovery {

namespace reg = platform::registry;
using platform::DeviceInterface;
using platform::equalsIgnoringAsciiCase;
using platform::Hive;
using platform::toUpperAscii;

namespace {

// The Windows port-name buffer of the hardware key holds 10 bytes.
constexpr size_t kPortNameMax = 9;
// Compared case-insensitively with the CLASSGUID value in the Windows 95/98/Me modem walk.
constexpr const char* kModemSetupClass = "{4D36E96D-E325-11CE-BFC1-08002BE10318}";

// The message is cut to 127 characters. The code is widened to unsigned long for %lx, so code 0x1F
// prints as "err=1f".
std::string formatError(const char* format, platform::ErrorCode code) {
  char text[128];
  snprintf(text, sizeof text, format, static_cast<unsigned long>(code));
  return text;
}

// Builds the device-namespace path: "COM12" becomes \\.\COM12, a form that also opens ports above
// COM9.
std::string devicePathOf(const std::string& portName) { return "\\\\.\\" + portName; }

// The entry of an interface, when its friendly name, description and
// physical device object name could all be read.
std::optional<PortInfo> entryOf(const DeviceInterface& device) {
  // If any of the three strings is missing, the interface is dropped. A missing or too-long port
  // name only leaves portName empty; for example, "COM1234567" (10 characters) is not cut, just
  // left out.
  if (!device.friendlyName || !device.description || !device.physicalObjectName)
    return std::nullopt;
  PortInfo entry;
  entry.devicePath = device.devicePath;
  if (device.portName && device.portName->size() <= kPortNameMax) entry.portName = *device.portName;
  entry.friendlyName = *device.friendlyName;
  // usb is true only when LocationInformation starts with "USB" in exact case. A shorter string
  // compares unequal.
  entry.usb = device.locationInformation && device.locationInformation->compare(0, 3, "USB") == 0;
  entry.description = *device.description;
  // An empty container means the device is unknown; the search then treats the entry as its own
  // device.
  entry.container = device.containerId.value_or("");
  return entry;
}

std::string interfacesOf(const char* classGuid, std::vector<DeviceInterface>& out) {
  if (auto error = platform::presentDeviceInterfaces(classGuid, out);
      error != platform::kErrorSuccess)
    return formatError("SetupDiGetClassDevs failed. (err=%lx)", error);
  return {};
}

std::string addClassInterfaces(const char* classGuid, PortList& list) {
  std::vector<DeviceInterface> devices;
  // If the interface list cannot be read, nothing is appended. Otherwise every interface accepted
  // by entryOf is appended in enumeration order.
  if (auto error = interfacesOf(classGuid, devices); !error.empty()) return error;
  for (const auto& device : devices) {
    if (auto entry = entryOf(device)) list.push_back(std::move(*entry));
  }
  return {};
}

// Scans the ports setup class again and keeps only entries whose description holds "BLUETOOTH
// SERIAL PORT". value becomes 1 once such an entry is appended and stays 0 when none is.
ScanResult bluetoothSerialPass(PortList& list) {
  std::vector<DeviceInterface> devices;
  if (auto error = interfacesOf(platform::kGuidPortsClass, devices); !error.empty())
    return {0, error};
  bool first = true;
  ScanResult result;
  for (const auto& device : devices) {
    auto entry = entryOf(device);
    if (!entry || !contains(toUpperAscii(entry->description), "BLUETOOTH SERIAL PORT")) continue;
    if (first) {
      // The stack's own entries replace whatever else calls itself Bluetooth.
      for (size_t i = list.size(); i-- > 0;) {
        // The loop goes backwards so an erase does not shift entries it has yet to check. Because
        // it runs before the first append, entries from this pass are never removed.
        if (contains(toUpperAscii(list[i].friendlyName), "BLUETOOTH")) list.erase(list.begin() + i);
      }
      first = false;
    }
    list.push_back(std::move(*entry));
    result.value = 1;
  }
  return result;
}

void fillIn(PortList& list) {
  for (auto& entry : list) {
    // Empty friendly names take the port name, and an empty description takes the friendly name.
    if (entry.friendlyName.empty()) entry.friendlyName = entry.portName;
    if (!entry.description.empty()) continue;
    entry.description = entry.friendlyName;
    // "Bluetooth Link (COM7)" describes the device as "Bluetooth Link".
    const auto open = entry.description.find(" (");
    const auto close = entry.description.find(')');
    // The text is cut only when " (" is not at the start and ')' is the last character, so "Port
    // (COM3) A" is kept whole.
    if (open != std::string::npos && open > 0 && close == entry.description.size() - 1)
      entry.description.erase(open);
  }
}

// Modems are appended before ports with no merging, so a port found in both lists appears twice.
// The result is the Bluetooth pass's value, which is 0 when withPorts is false.
ScanResult listPresentInterfaces(PortList& list, bool withModems, bool withPorts) {
  ScanResult result;
  if (withModems) {
    if (auto error = addClassInterfaces(platform::kGuidModemInterface, list); !error.empty())
      return {0, error};
  }
  if (withPorts) {
    if (auto error = addClassInterfaces(platform::kGuidComPortInterface, list); !error.empty())
      return {0, error};
    result = bluetoothSerialPass(list);
    if (result.failed()) return result;
  }
  fillIn(list);
  return result;
}

void listNt4Ports(PortList& list) {
  // COM1 to COM16 are listed whether or not they exist. The SERIALCOMM values are then appended
  // without merging by name.
  for (int n = 1; n <= 16; ++n) {
    PortInfo entry;
    entry.portName = "COM" + std::to_string(n);
    entry.devicePath = devicePathOf(entry.portName);
    list.push_back(std::move(entry));
  }
  for (const auto& value : reg::values(Hive::LocalMachine, platform::kSerialCommKey)) {
    PortInfo entry;
    entry.portName = value.text;
    entry.devicePath = devicePathOf(value.text);
    list.push_back(std::move(entry));
  }
}

// Is the phone driver's device instance present now? Its "CRUpperDeviceId"
// must be the "HardWareKey" of a key of the dynamic Config Manager tree.
bool phoneDeviceLoaded(const std::string& instanceKey) {
  // The instance lives under HKLM\Enum, while the live device tree is in the dynamic-data hive.
  // With no upper device id, the device counts as not loaded.
  auto upperId = reg::readString(Hive::LocalMachine, instanceKey, "CRUpperDeviceId");
  if (!upperId) return false;
  constexpr const char* kConfigManager = "Config Manager\\Enum";
  for (const auto& key : reg::subkeys(Hive::DynData, kConfigManager)) {
    auto hardwareKey =
        reg::readString(Hive::DynData, std::string(kConfigManager) + "\\" + key, "HardWareKey");
    if (hardwareKey && equalsIgnoringAsciiCase(*hardwareKey, *upperId)) return true;
  }
  return false;
}

bool isPhoneDriver(const std::string& enumerator, PhoneDrivers drivers) {
  static constexpr std::array kSearchDrivers{"QM118CR", "QM2XXCR", "QM117CR"};
  // Search checks all three enumerators and MusicManager only the first two, so "QM117CR" is a
  // phone driver only for the search.
  const size_t count = drivers == PhoneDrivers::Search ? kSearchDrivers.size() : 2;
  for (size_t i = 0; i < count; ++i) {
    if (equalsIgnoringAsciiCase(enumerator, kSearchDrivers[i])) return true;
  }
  return false;
}

std::string listEnumPorts(PortList& list, PhoneDrivers drivers) {
  // If a listed key cannot be opened, the whole walk ends with a message. A missing PORTNAME only
  // skips that instance.
  if (!reg::keyExists(Hive::LocalMachine, "Enum")) return "Could not read from HKLM\\Enum";
  for (const auto& enumerator : reg::subkeys(Hive::LocalMachine, "Enum")) {
    const std::string enumeratorKey = "Enum\\" + enumerator;
    if (!reg::keyExists(Hive::LocalMachine, enumeratorKey)) return "Could not read from HKLM\\Enum";
    const bool phoneDriver = isPhoneDriver(enumerator, drivers);
    for (const auto& device : reg::subkeys(Hive::LocalMachine, enumeratorKey)) {
      // For enumerators other than the phone drivers, only the *PNP0500 and *PNP0501 device ids
      // are walked.
      if (!phoneDriver && !equalsIgnoringAsciiCase(device, "*PNP0500") &&
          !equalsIgnoringAsciiCase(device, "*PNP0501"))
        continue;
      const std::string deviceKey = enumeratorKey + "\\" + device;
      if (!reg::keyExists(Hive::LocalMachine, deviceKey))
        return "Could not read from HKLM\\Enum\\" + enumerator + "\\" + device;
      for (const auto& instance : reg::subkeys(Hive::LocalMachine, deviceKey)) {
        const std::string instanceKey = deviceKey + "\\" + instance;
        if (!reg::keyExists(Hive::LocalMachine, instanceKey))
          return "Could not read from HKLM\\Enum\\...\\" + instance;
        auto portName = reg::readString(Hive::LocalMachine, instanceKey, "PORTNAME");
        if (!portName) continue;
        // Phone-driver instances count only while loaded and are marked usb. Entries are put by
        // port name, so a later instance with the same name replaces an earlier one.
        if (phoneDriver && !phoneDeviceLoaded(instanceKey)) continue;
        PortInfo entry;
        entry.devicePath = devicePathOf(*portName);
        entry.portName = *portName;
        entry.friendlyName =
            reg::readString(Hive::LocalMachine, instanceKey, "FRIENDLYNAME").value_or("");
        entry.usb = phoneDriver;
        putByPortName(list, std::move(entry));
      }
    }
  }
  return {};
}

void listEnumModems(PortList& list) {
  for (const auto& a : reg::subkeys(Hive::LocalMachine, "Enum")) {
    for (const auto& b : reg::subkeys(Hive::LocalMachine, "Enum\\" + a)) {
      for (const auto& c : reg::subkeys(Hive::LocalMachine, "Enum\\" + a + "\\" + b)) {
        const std::string key = "Enum\\" + a + "\\" + b + "\\" + c;
        auto cls = reg::readString(Hive::LocalMachine, key, "CLASS");
        auto classGuid = reg::readString(Hive::LocalMachine, key, "CLASSGUID");
        // A key counts as a modem when CLASS is MODEM or CLASSGUID is the modem setup class; both
        // comparisons ignore case.
        if (!(cls && equalsIgnoringAsciiCase(*cls, "MODEM")) &&
            !(classGuid && equalsIgnoringAsciiCase(*classGuid, kModemSetupClass)))
          continue;
        auto portName = reg::readString(Hive::LocalMachine, key, "PORTNAME");
        // If the instance has no PORTNAME, its DEVICE PARAMETERS subkey is tried. Names that do
        // not begin with COM in any case, such as "LPT1", are skipped.
        if (!portName)
          portName = reg::readString(Hive::LocalMachine, key + "\\DEVICE PARAMETERS", "PORTNAME");
        if (!portName || toUpperAscii(*portName).compare(0, 3, "COM") != 0) continue;
        PortInfo entry;
        entry.devicePath = devicePathOf(*portName);
        entry.portName = *portName;
        entry.friendlyName =
            reg::readString(Hive::LocalMachine, key, "FRIENDLYNAME").value_or(*portName);
        list.push_back(std::move(entry));
      }
    }
  }
}

}  // namespace

bool contains(const std::string& text, std::string_view part) {
  // The match is case-sensitive, and an empty part always matches because find returns 0.
  return text.find(part) != std::string::npos;
}

void putByPortName(PortList& list, PortInfo entry) {
  for (auto& existing : list) {
    // The first entry whose name is equal in any case is overwritten whole, so "com3" replaces
    // "COM3" and none of the old fields are kept.
    if (equalsIgnoringAsciiCase(existing.portName, entry.portName)) {
      existing = std::move(entry);
      return;
    }
  }
  list.push_back(std::move(entry));
}

bool isWindows98SE(const platform::OsVersionInfo& v) {
  // Both Windows 98 SE and Me need the 9x platform id and major version 4. 98 SE is 4.10 with a
  // build low word above 2182, and Me is 4.90.
  return v.platformId == platform::kPlatformWin32Windows && v.majorVersion == 4 &&
         v.minorVersion == 10 && (v.buildNumber & 0xFFFF) > 2182;
}

bool isWindowsMe(const platform::OsVersionInfo& v) {
  return v.platformId == platform::kPlatformWin32Windows && v.majorVersion == 4 &&
         v.minorVersion == 90;
}

bool isWindowsXP(const platform::OsVersionInfo& v) {
  // The platform id is not checked, so any 5.1 version counts.
  return v.majorVersion == 5 && v.minorVersion == 1;
}

ScanResult ListCandidatePorts(PortList& list, bool withModems, bool withPorts,
                              PhoneDrivers drivers) {
  platform::OsVersionInfo version;
  // Only a failed version read is an error before branching. listNt4Ports and listEnumModems never
  // fail.
  if (!platform::GetVersionEx(version))
    return {0, formatError("Could not get OS version. (err=%lx)", platform::lastError())};
  // Major version 5 and above returns the Bluetooth pass's value. The older branches always return
  // 0 in value.
  if (version.majorVersion >= 5) return listPresentInterfaces(list, withModems, withPorts);
  if (version.platformId == platform::kPlatformWin32Nt) {
    listNt4Ports(list);
  } else {
    if (withPorts) {
      if (auto error = listEnumPorts(list, drivers); !error.empty()) return {0, error};
    }
    if (withModems) listEnumModems(list);
  }
  // The older systems' port entries are left as the registry gives them.
  if (!withPorts) fillIn(list);
  return {};
}

std::string ListUsbDevices(PortList& list) {
  std::vector<DeviceInterface> devices;
  // If the device list cannot be read, nothing is appended.
  if (auto error = interfacesOf(platform::kGuidUsbDeviceInterface, devices); !error.empty())
    return error;
  for (const auto& device : devices) {
    if (!device.driverKey || !device.description) continue;
    PortInfo entry;
    entry.devicePath = device.devicePath;
    // The driver key goes into friendlyName, and devices without a driver key or description are
    // skipped.
    entry.friendlyName = *device.driverKey;
    entry.description = *device.description;
    list.push_back(std::move(entry));
    // The walk stops after appending the first device whose description holds "Bluetooth" in exact
    // case, so that device is always the last entry.
    if (contains(*device.description, "Bluetooth")) break;
  }
  return {};
}

}  // namespace orin::connlib::discovery
