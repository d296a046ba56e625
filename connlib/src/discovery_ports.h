#pragma once
// The candidate ports of the device search: every serial-like port the
// system knows, from device setup on Windows 2000 and later and from
// registry walks on older Windows, plus the checks and fix-ups for the
// Bluetooth stacks.
#include <string>
#include <string_view>
#include <vector>

#include "orin/platform/version.h"

namespace orin::connlib::discovery {

struct PortInfo {
  std::string devicePath;    // path that opens the port
  std::string portName;      // "COM7"; may be empty
  std::string friendlyName;  // the system's display name of the port
  bool usb = false;          // the port belongs to a USB device
  std::string description;   // the device description
  std::string container;     // the physical device the port belongs to; empty when unknown

  bool operator==(const PortInfo&) const = default;
};
using PortList = std::vector<PortInfo>;

// An operation that either gives a value or ends the search with a
// formatted message.
struct ScanResult {
  int value = 0;
  std::string error;  // empty when the scan succeeded
  bool failed() const { return !error.empty(); }
};

// Which phone USB drivers the Windows 95/98/Me walk recognises.
enum class PhoneDrivers { Search, MusicManager };

// 1 when the Bluetooth serial pass appended a port, else 0; or the error.
ScanResult ListCandidatePorts(PortList& list, bool withModems, bool withPorts,
                              PhoneDrivers drivers = PhoneDrivers::Search);

bool IsBluetoothComPort(int portNumber);
bool FindUsbBluetoothRadio();
int IsPhoneUsbLinked();
// Appends the USB devices up to the first Bluetooth one; the error message
// when the device list could not be read (empty otherwise).
std::string ListUsbDevices(PortList& list);
int AddOldBluetoothPorts(PortList& list);
void FixToshibaPorts(PortList& list);

// Text tests of the discovery rules.
bool contains(const std::string& text, std::string_view part);
// Replaces the entry with the same port name (any letter case), else appends.
void putByPortName(PortList& list, PortInfo entry);

// Windows version facts.
bool isWindows98SE(const platform::OsVersionInfo& version);
bool isWindowsMe(const platform::OsVersionInfo& version);
bool isWindowsXP(const platform::OsVersionInfo& version);

}  // namespace orin::connlib::discovery
