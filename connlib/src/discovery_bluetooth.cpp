// What the registry tells about Bluetooth stacks: which COM ports they own,
// whether a USB radio (or the phone's USB driver) is linked, and the ports
// that older stacks keep only in their own keys.
#include <cstdlib>
#include <functional>
#include <optional>

#include "discovery_ports.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/registry.h"
#include "text_util.h"

namespace orin::connlib::discovery {

namespace reg = platform::registry;
using platform::equalsIgnoringAsciiCase;
using platform::Hive;
using platform::toUpperAscii;

namespace {

// Each subkey under this current-user key is one application entry; its ComPortNumber DWORD
// carries the port number in the low 16 bits.
constexpr const char* kWidcommApplications = "SOFTWARE\\Widcomm\\BTConfig\\Applications";
// This is matched as a substring of the upper-cased GUID value, so it must stay in upper case.
constexpr const char* kSerialPortService = "{00001101-0000-1000-8000-00805F9B34FB}";

std::string join(const std::string& key, const std::string& sub) { return key + "\\" + sub; }

// Windows 95/98/Me and NT 4 all report major version 4. If the version read fails, the result is
// false, and the caller then skips its work.
bool isOlderThan2000() {
  platform::OsVersionInfo version;
  return platform::GetVersionEx(version) && version.majorVersion < 5;
}

// A failed version read gives false, so both USB checks below return their "not found" value.
bool isWindows98SEOrMe() {
  platform::OsVersionInfo version;
  return platform::GetVersionEx(version) && (isWindows98SE(version) || isWindowsMe(version));
}

// Walks every device and instance under BTHENUM. It looks for "COMn" in the upper-cased PortName
// of each instance that has a Control key.
bool bthenumOwnsPort(int portNumber) {
  constexpr const char* kBthEnum = "SYSTEM\\CurrentControlSet\\Enum\\BTHENUM";
  const std::string wanted = "COM" + std::to_string(portNumber);
  for (const auto& device : reg::subkeys(Hive::LocalMachine, kBthEnum)) {
    const std::string deviceKey = join(kBthEnum, device);
    for (const auto& instance : reg::subkeys(Hive::LocalMachine, deviceKey)) {
      const std::string instanceKey = join(deviceKey, instance);
      // Only instances with a Control key are present now.
      if (!reg::keyExists(Hive::LocalMachine, join(instanceKey, "Control"))) continue;
      auto portName =
          reg::readString(Hive::LocalMachine, join(instanceKey, "Device Parameters"), "PortName");
      if (!portName) continue;
      const std::string upper = toUpperAscii(*portName);
      const auto at = upper.find(wanted);
      if (at == std::string::npos || contains(instance, "0000000000_0")) continue;
      // atoi reads the digits after "COM", so an exact number is needed: with portNumber 1, a
      // PortName of "COM12" contains "COM1" but reads as 12 and is passed over.
      if (atoi(upper.c_str() + at + 3) == portNumber) return true;
    }
  }
  return false;
}

// The first application entry whose GUID holds the serial-port service and whose port low word
// equals the number gives true; for example, ComPortNumber 0x00010005 reads as port 5.
bool widcommOwnsPort(int portNumber) {
  for (const auto& application : reg::subkeys(Hive::CurrentUser, kWidcommApplications)) {
    const std::string key = join(kWidcommApplications, application);
    auto guid = reg::readString(Hive::CurrentUser, key, "GUID");
    auto port = reg::readDword(Hive::CurrentUser, key, "ComPortNumber");
    if (guid && contains(toUpperAscii(*guid), kSerialPortService) && port &&
        static_cast<int>(*port & 0xFFFF) == portNumber)
      return true;
  }
  return false;
}

// The symbolic name of a USB device instance, from the instance key or its
// "Device Parameters".
std::optional<std::string> symbolicName(const std::string& instanceKey) {
  // The instance key itself is tried first. Its Device Parameters subkey is read only when that
  // gives nothing.
  if (auto name = reg::readString(Hive::LocalMachine, instanceKey, "SymbolicName")) return name;
  return reg::readString(Hive::LocalMachine, join(instanceKey, "Device Parameters"),
                         "SymbolicName");
}

// Walks "Enum\USB" and calls `visit` with the symbolic name of every
// instance that `matches`; stops when `visit` returns true.
bool anyUsbInstance(const std::function<bool(const std::string& instanceKey)>& matches,
                    const std::function<bool(const std::string& symbolicName)>& visit) {
  // This path is relative to HKLM, as laid out on Windows 95/98/Me. Both callers run it only after
  // the 98 SE/Me check.
  constexpr const char* kEnumUsb = "Enum\\USB";
  for (const auto& device : reg::subkeys(Hive::LocalMachine, kEnumUsb)) {
    const std::string deviceKey = join(kEnumUsb, device);
    for (const auto& instance : reg::subkeys(Hive::LocalMachine, deviceKey)) {
      const std::string instanceKey = join(deviceKey, instance);
      // An instance that matches but has no symbolic name is skipped without calling visit.
      if (!matches(instanceKey)) continue;
      auto name = symbolicName(instanceKey);
      if (name && visit(*name)) return true;
    }
  }
  return false;
}

// A substring match on either Mfg or DeviceDesc is enough. Both are upper-cased first, so the
// texts passed in must be upper case.
bool instanceMatches(const std::string& instanceKey, std::string_view manufacturer,
                     std::string_view description) {
  auto mfg = reg::readString(Hive::LocalMachine, instanceKey, "Mfg");
  auto desc = reg::readString(Hive::LocalMachine, instanceKey, "DeviceDesc");
  return (mfg && contains(toUpperAscii(*mfg), manufacturer)) ||
         (desc && contains(toUpperAscii(*desc), description));
}

// Is the device interface of this symbolic name linked now?
bool interfaceLinked(const std::string& symbolic) {
  // If the name has no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole name is
  // used. The class GUID is the part from the last '{': "...#{guid}" gives DeviceClasses\{guid}.
  const std::string link = symbolic.substr(symbolic.rfind('\\') + 1);
  const auto brace = link.rfind('{');
  if (brace == std::string::npos) return false;
  const std::string classKey =
      "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + link.substr(brace);
  const std::string upperLink = toUpperAscii(link);
  // The first class subkey whose upper-cased name contains the upper-cased link and whose
  // "#\Control" Linked value is nonzero decides; a missing or zero value moves on.
  for (const auto& sub : reg::subkeys(Hive::LocalMachine, classKey)) {
    if (!contains(toUpperAscii(sub), upperLink)) continue;
    auto linked =
        reg::readDword(Hive::LocalMachine, join(classKey, sub) + "\\#\\Control", "Linked");
    if (linked && *linked != 0) return true;
  }
  return false;
}

// Removes every entry whose friendly name contains the text (exact case).
void removeByFriendlyName(PortList& list, std::string_view text) {
  // erase_if keeps the surviving entries in their order.
  std::erase_if(list, [&](const PortInfo& entry) { return contains(entry.friendlyName, text); });
}

}  // namespace

// Only on XP is BTHENUM asked first. Otherwise, or when BTHENUM does not own the port, the
// application keys decide; if that key is missing, the result is false without a walk.
bool IsBluetoothComPort(int portNumber) {
  platform::OsVersionInfo version;
  if (platform::GetVersionEx(version) && isWindowsXP(version) && bthenumOwnsPort(portNumber))
    return true;
  return reg::keyExists(Hive::CurrentUser, kWidcommApplications) && widcommOwnsPort(portNumber);
}

bool FindUsbBluetoothRadio() {
  if (!isWindows98SEOrMe()) return false;
  // Only the first radio instance with a symbolic name counts.
  std::optional<bool> linked;
  // visit always returns true, so the walk ends at the first matching instance that has a symbolic
  // name.
  anyUsbInstance(
      [](const std::string& key) { return instanceMatches(key, "WIDCOMM", "BLUETOOTH"); },
      [&](const std::string& symbolic) {
        linked = interfaceLinked(symbolic);
        return true;
      });
  // When no matching instance had a symbolic name, the optional stays empty and reads as false.
  return linked.value_or(false);
}

int IsPhoneUsbLinked() {
  if (!isWindows98SEOrMe()) return 0;
  // Here interfaceLinked serves as visit, so every matching instance is tried until one interface
  // is linked. This differs from the radio check, which stops at the first one.
  const bool linked = anyUsbInstance(
      [](const std::string& key) {
        return instanceMatches(key, "ORIN ELECTRONICS", "TAVO MOBILE COMPOSITE USB DEVICE");
      },
      interfaceLinked);
  return linked ? 1 : 0;
}

// Runs only below major version 5. Each application entry with a ComPortNumber is put by port name
// as "Bluetooth(COMn)", replacing any entry with the same name.
int AddOldBluetoothPorts(PortList& list) {
  if (!isOlderThan2000()) return 0;
  for (const auto& application : reg::subkeys(Hive::CurrentUser, kWidcommApplications)) {
    auto port =
        reg::readDword(Hive::CurrentUser, join(kWidcommApplications, application), "ComPortNumber");
    if (!port) continue;
    const std::string portName = "COM" + std::to_string(*port & 0xFFFF);
    putByPortName(list, PortInfo{"", portName, "Bluetooth(" + portName + ")", false, "Bluetooth"});
  }
  constexpr const char* kRootPorts = "Enum\\Root\\Ports";
  int result = 0;
  for (const auto& sub : reg::subkeys(Hive::LocalMachine, kRootPorts)) {
    const std::string key = join(kRootPorts, sub);
    auto classGuid = reg::readString(Hive::LocalMachine, key, "ClassGUID");
    auto portName = reg::readString(Hive::LocalMachine, key, "PORTNAME");
    auto friendly = reg::readString(Hive::LocalMachine, key, "FRIENDLYNAME");
    auto description = reg::readString(Hive::LocalMachine, key, "DeviceDesc");
    // Only Root\Ports entries of this setup class are taken, and only if they have a port name, a
    // description and a friendly name containing "BLUELET".
    if (!classGuid || !contains(toUpperAscii(*classGuid), "4D36E978-E325-11CE-BFC1-08002BE10318"))
      continue;
    if (!portName || !friendly || !description || !contains(toUpperAscii(*friendly), "BLUELET"))
      continue;
    // The case-sensitive removal runs once, before the first port is appended, so later matching
    // ports do not remove earlier ones.
    if (result == 0) removeByFriendlyName(list, "bluetooth");
    list.push_back(
        PortInfo{"", *portName, "Bluetooth(" + *portName + ")", false, "Bluetooth Serial Port"});
    result = 1;
  }
  // Returns 1 only if at least one Root\Ports entry was appended; entries from the application
  // keys alone leave it at 0.
  return result;
}

void FixToshibaPorts(PortList& list) {
  constexpr const char* kCommInfo = "Software\\Toshiba\\BluetoothStack\\V1.0\\SDDB\\COMMInfo";
  // Each subkey name is a port number, so subkey "4" targets "COM4". Only subkeys whose AppName
  // equals BluetoothSettings in any letter case are used.
  for (const auto& number : reg::subkeys(Hive::CurrentUser, kCommInfo)) {
    auto appName = reg::readString(Hive::CurrentUser, join(kCommInfo, number), "AppName");
    if (!appName || !equalsIgnoringAsciiCase(*appName, "BluetoothSettings")) continue;
    const std::string portName = "COM" + number;
    for (auto& entry : list) {
      if (equalsIgnoringAsciiCase(entry.portName, portName) &&
          equalsIgnoringAsciiCase(entry.description, "Toshiba BT Port")) {
        // Only the first entry with that port name and description is rewritten in full, so its
        // device path and container are cleared. Ports with no such entry are not added.
        entry =
            PortInfo{"", portName, "Bluetooth(" + portName + ")", false, "Bluetooth Serial Port"};
        break;
      }
    }
  }
}

}  // namespace orin::connlib::discovery
