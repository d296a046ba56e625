// The device search over the candidate list, and the music manager's port
// list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "discovery_ports.h"
#include "orin/connlib/at_channel.h"
#include "orin/connlib/discovery.h"
#include "orin/connlib/phone_rules.h"
#include "orin/connlib/record_field.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/debug.h"
#include "orin/platform/process.h"
#include "orin/platform/serial.h"
#include "text_util.h"

namespace orin::connlib {

using discovery::contains;
using discovery::PortInfo;
using discovery::PortList;
using platform::toUpperAscii;

namespace {

constexpr int kUsb = CONN_KIND_USB;
constexpr int kBluetooth = CONN_KIND_BLUETOOTH;
constexpr int kInfrared = CONN_KIND_IRDA;
// Probes run side by side on this many ports at most.
constexpr size_t kMaxConcurrentProbes = 16;

// The words of the friendly names (upper case) that tell what a port is.
constexpr std::string_view kUsbWord = "USB";
constexpr std::string_view kDataModemName = "USB WMC DATA MODEM";
constexpr std::string_view kObexName = "USB WMC OBEX INTERFACE";
constexpr std::string_view kPhoneUsbName = "TAVO MOBILE USB";
constexpr std::string_view kPhoneCdmaUsbName = "TAVO CDMA USB";
constexpr std::string_view kModemWord = "MODEM";
constexpr std::string_view kInfraredWord = "IR LINK";
constexpr std::string_view kInfraredModemName = "STANDARD MODEM OVER IR LINK";
constexpr std::string_view kBluetoothWord = "BLUETOOTH";
// The description of a Bluetooth stack's serial port (upper case).
constexpr std::string_view kBluetoothSerialPort = "BLUETOOTH SERIAL PORT";

// Who asks for the candidate list: the search keeps the USB device list
// when no Bluetooth radio is found, and the two recognise different phone
// drivers on older Windows.
enum class ListFor { Search, MusicManager };

enum class PortKind { DataModem, UsbModem, Infrared, Bluetooth };

struct Candidate {
  size_t index = 0;  // in the candidate list
  PortKind kind = PortKind::UsbModem;
  std::string portText;
  int portNumber = 0;
};

struct Probe {
  int result = ATCM_RETURN_NOANSWER;
  std::string model;
  bool refused = false;  // the port could not be opened
};

std::string portTextOf(const PortInfo& entry) {
  return entry.portName.empty() ? entry.description : entry.portName;
}

bool isPhoneUsbModem(const std::string& upperName) {
  return (contains(upperName, kPhoneUsbName) || contains(upperName, kPhoneCdmaUsbName)) &&
         contains(upperName, kModemWord);
}

bool isBluetoothPort(const PortInfo& entry) {
  if (entry.portName.size() > 3 && discovery::IsBluetoothComPort(atoi(entry.portName.c_str() + 3)))
    return true;
  return toUpperAscii(entry.description) == kBluetoothSerialPort;
}

// The candidate's use for the cable kind; nullopt when it is skipped.
std::optional<PortKind> classify(const PortInfo& entry, int kind) {
  const std::string name = toUpperAscii(entry.friendlyName);
  if (contains(name, kUsbWord)) {
    if (kind != kUsb) return std::nullopt;
    if (contains(name, kDataModemName)) return PortKind::DataModem;
    if (isPhoneUsbModem(name)) return PortKind::UsbModem;
    return std::nullopt;
  }
  if (contains(name, kInfraredWord)) {
    if (kind == kInfrared && contains(name, kInfraredModemName)) return PortKind::Infrared;
    return std::nullopt;
  }
  if (contains(name, kBluetoothWord) && kind == kBluetooth && isBluetoothPort(entry))
    return PortKind::Bluetooth;
  return std::nullopt;
}

std::vector<Candidate> selectCandidates(const PortList& list, int kind) {
  std::vector<Candidate> out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (auto use = classify(list[i], kind)) {
      const std::string text = portTextOf(list[i]);
      out.push_back(Candidate{i, *use, text, PortNumberFromText(text)});
    }
  }
  return out;
}

bool raised(const std::atomic<bool>* flag) { return flag && flag->load(); }

Probe probeModel(int portNumber, const std::atomic<bool>* cancel) {
  Probe probe;
  if (raised(cancel)) return probe;
  AtChannel channel;
  channel.setPort(portNumber);
  channel.setCancel(cancel);
  probe.result = channel.ProbeModel(probe.model);
  probe.refused = probe.result == ATCM_RETURN_PORTFAIL;
  return probe;
}

// Probes every candidate. Candidates on different ports are probed side by
// side; candidates that share a port are probed one after another, as a
// sequential search would, so every probe sees the port as it would have.
std::vector<Probe> probeAll(const std::vector<Candidate>& candidates,
                            const std::atomic<bool>* cancel) {
  std::vector<Probe> probes(candidates.size());
  std::map<int, std::vector<size_t>> byPort;
  for (size_t i = 0; i < candidates.size(); ++i) byPort[candidates[i].portNumber].push_back(i);
  std::vector<const std::vector<size_t>*> groups;
  for (const auto& [port, members] : byPort) groups.push_back(&members);

  std::mutex mutex;
  size_t next = 0;
  auto worker = [&] {
    for (;;) {
      const std::vector<size_t>* group;
      {
        std::lock_guard lock(mutex);
        if (next == groups.size()) return;
        group = groups[next++];
      }
      for (size_t i : *group) probes[i] = probeModel(candidates[i].portNumber, cancel);
    }
  };
  std::vector<std::thread> workers;
  const size_t count = std::min(groups.size(), kMaxConcurrentProbes);
  for (size_t i = 1; i < count; ++i) {
    try {
      workers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running take the remaining ports
    }
  }
  if (count > 0) worker();
  for (auto& thread : workers) thread.join();
  return probes;
}

BusyPort busyPortOf(const Candidate& candidate) {
  const std::string devicePath =
      platform::resolvePortName(portPath(candidate.portNumber)).value_or("");
  return BusyPort{candidate.portText, platform::diagnosePortAccess(devicePath)};
}

// The OBEX port of the phone whose port is list[index]: the last such entry
// of the same physical device. Entries whose device is unknown are taken
// as one device.
std::optional<std::string> obexPortText(const PortList& list, size_t index) {
  std::optional<std::string> text;
  for (const auto& entry : list) {
    if (entry.container == list[index].container &&
        contains(toUpperAscii(entry.friendlyName), kObexName))
      text = portTextOf(entry);
  }
  return text;
}

// A failed device scan is told on the debug output and to the caller.
void noteScanError(SearchOutcome& outcome, const std::string& message) {
  platform::OutputDebugString("[LINKCORE] " + message);
  outcome.usbScanErrors.push_back(message);
}

// The Bluetooth candidates: the serial ports of the Bluetooth stacks, when
// a radio is present. Without a radio the list holds the USB devices when
// `keepUsbDevices`, else nothing. `failed` is set when the scan ended the
// search.
PortList bluetoothCandidates(SearchOutcome& outcome, bool& failed, bool keepUsbDevices) {
  PortList list;
  bool radio = discovery::FindUsbBluetoothRadio();
  if (!radio) {
    if (auto error = discovery::ListUsbDevices(list); !error.empty()) noteScanError(outcome, error);
    radio = std::any_of(list.begin(), list.end(), [](const PortInfo& e) {
      return contains(toUpperAscii(e.description), kBluetoothWord);
    });
    if (radio || !keepUsbDevices) list.clear();
    if (!radio) return list;
  }
  auto listed = discovery::ListCandidatePorts(list, false, true);
  if (listed.failed()) {
    noteScanError(outcome, listed.error);
    failed = true;
    return {};
  }
  const int oldPorts = discovery::AddOldBluetoothPorts(list);
  if (listed.value == 0 && oldPorts == 0) discovery::FixToshibaPorts(list);
  return list;
}

// The candidate list for the cable kind, or nullopt when a scan ended the
// listing; `versionUnread` tells when that was the Windows version.
std::optional<PortList> candidateList(int kind, ListFor caller, SearchOutcome& outcome,
                                      bool& versionUnread) {
  PortList list;
  if (kind == kBluetooth) {
    bool failed = false;
    list = bluetoothCandidates(outcome, failed, caller == ListFor::Search);
    if (failed) return std::nullopt;
    return list;
  }
  platform::OsVersionInfo version;
  if (!platform::GetVersionEx(version)) {
    versionUnread = true;
    return std::nullopt;
  }
  if ((discovery::isWindows98SE(version) || discovery::isWindowsMe(version)) &&
      discovery::IsPhoneUsbLinked() != 1)
    return list;
  const auto drivers = caller == ListFor::Search ? discovery::PhoneDrivers::Search
                                                 : discovery::PhoneDrivers::MusicManager;
  if (auto listed = discovery::ListCandidatePorts(list, true, true, drivers); listed.failed()) {
    noteScanError(outcome, listed.error);
    return std::nullopt;
  }
  return list;
}

}  // namespace

SearchOutcome SearchPhones(int kind, const std::function<void(const ConnCommData&)>& append,
                           const std::atomic<bool>* cancel) {
  SearchOutcome outcome;
  if (kind != kUsb && kind != kBluetooth && kind != kInfrared) return outcome;
  bool versionUnread = false;
  const std::optional<PortList> list = candidateList(kind, ListFor::Search, outcome, versionUnread);
  if (!list) {
    if (versionUnread) outcome.result = 0;
    return outcome;
  }

  const auto candidates = selectCandidates(*list, kind);
  outcome.candidatePorts = candidates.size();
  const auto probes = probeAll(candidates, cancel);
  // The IMEI of each physical device asked so far: its other ports reuse
  // it. A port whose device is unknown is asked on its own.
  std::map<std::string, std::string> imeiOfDevice;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    if (raised(cancel)) break;
    const Probe& probe = probes[i];
    if (probe.refused) {
      BusyPort busy = busyPortOf(candidate);
      // A port that went away meanwhile is nothing the user can mend.
      if (busy.diagnosis.reason != platform::PortAccessDiagnosis::Reason::Missing)
        outcome.busyPorts.push_back(std::move(busy));
    }
    if (probe.result != ATCM_RETURN_SUCCESS || candidate.kind == PortKind::Infrared) continue;
    std::string portText = candidate.portText;
    std::string modem;
    if (candidate.kind == PortKind::DataModem) {
      modem = portText;
      if (auto obex = obexPortText(*list, candidate.index)) portText = *obex;
    }
    const std::string& device = (*list)[candidate.index].container;
    std::string imei;
    if (auto known = imeiOfDevice.find(device); !device.empty() && known != imeiOfDevice.end()) {
      imei = known->second;
    } else {
      AtChannel channel;
      channel.setPort(candidate.portNumber);
      channel.setCancel(cancel);
      const int queried = channel.QueryValue(ImeiCommand(probe.model), imei);
      if (queried == ATCM_RETURN_USEDSUB) outcome.busyPorts.push_back(busyPortOf(candidate));
      if (queried != ATCM_RETURN_SUCCESS) continue;
      if (!device.empty()) imeiOfDevice[device] = imei;
    }
    ConnCommData record{};
    copyField(record.device, candidate.kind == PortKind::Bluetooth ? "Bluetooth" : "USB");
    copyField(record.port, portText);
    copyField(record.modem, modem);
    copyField(record.phone, probe.model);
    copyField(record.imei, imei);
    append(record);
    outcome.result = 1;
  }
  return outcome;
}

std::vector<std::string> ListMusicManagerPorts(int kind) {
  std::vector<std::string> ports;
  if (kind != kUsb && kind != kBluetooth) return ports;
  SearchOutcome ignored;
  bool versionUnread = false;
  const std::optional<PortList> list =
      candidateList(kind, ListFor::MusicManager, ignored, versionUnread);
  if (!list) return ports;
  for (const auto& entry : *list) {
    const std::string name = toUpperAscii(entry.friendlyName);
    const std::string text = portTextOf(entry);
    if (contains(name, kUsbWord)) {
      if (kind != kUsb) continue;
      if (!contains(name, kObexName) && !isPhoneUsbModem(name)) continue;
      if (PlainProbePort(text)) ports.push_back(text);
    } else if (!contains(name, kInfraredWord) && contains(name, kBluetoothWord)) {
      if (kind == kBluetooth && isBluetoothPort(entry)) ports.push_back(text);
    }
  }
  return ports;
}

}  // namespace orin::connlib
