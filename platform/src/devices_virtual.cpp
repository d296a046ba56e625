// Virtual devices: one declaration file per device in runtimeDir()/devices,
// "key=value" lines, written atomically. A declaration names its process by
// pid and start time, so that a recycled pid never revives it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include "devices_names.h"
#include "devices_sources.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/com_name_claim.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "safe_open.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace devices {

namespace {

// Field 22 of /proc/PID/stat: the process start time in clock ticks; empty
// when the process is gone.
std::string processStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return {};
}

const char* roleName(DeviceRole role) {
  switch (role) {
    case DeviceRole::SerialPort: return "serial";
    case DeviceRole::Modem: return "modem";
    case DeviceRole::UsbDevice: return "usb";
  }
  return "serial";
}

std::optional<DeviceRole> roleFromName(const std::string& name) {
  if (name == "serial") return DeviceRole::SerialPort;
  if (name == "modem") return DeviceRole::Modem;
  if (name == "usb") return DeviceRole::UsbDevice;
  return std::nullopt;
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// A declaration is a few short lines; anything longer is not one of ours.
constexpr size_t kMaxDeclarationBytes = 64 * 1024;

std::map<std::string, std::string> readFields(const fs::path& file) {
  std::map<std::string, std::string> fields;
  detail::UniqueFd fd(detail::openOwnFile(file, O_RDONLY));
  std::string text;
  if (!fd.valid() || detail::readRegularFile(fd.get(), kMaxDeclarationBytes, text) != kErrorSuccess)
    return fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// The declaring process when it still lives; 0 otherwise.
pid_t liveDeclarer(const std::map<std::string, std::string>& fields) {
  auto pid = fields.find("pid");
  auto start = fields.find("start");
  if (pid == fields.end() || start == fields.end()) return 0;
  char* end = nullptr;
  long value = strtol(pid->second.c_str(), &end, 10);
  if (value <= 0 || *end != '\0') return 0;
  return processStartTime(static_cast<pid_t>(value)) == start->second ? static_cast<pid_t>(value)
                                                                      : 0;
}

// Sort key of a declaration id "PID-SEQ".
std::pair<long, long> declarationOrder(const std::string& id) {
  long pid = 0, seq = 0;
  sscanf(id.c_str(), "%ld-%ld", &pid, &seq);
  return {pid, seq};
}

}  // namespace

std::optional<fs::path> declarationDir() {
  auto runtime = privateRuntimeDir();
  if (!runtime) return std::nullopt;
  return *runtime / "devices";
}

std::optional<Declaration> readLiveDeclaration(const fs::path& file) {
  auto fields = readFields(file);
  const pid_t pid = liveDeclarer(fields);
  auto role = roleFromName(fields["role"]);
  if (!pid || !role || fields["path"].empty()) return std::nullopt;
  Declaration declaration;
  declaration.pid = pid;
  PresentDevice& device = declaration.device;
  device.role = *role;
  device.devicePath = fields["path"];
  device.name = fields["name"];
  device.description = fields["description"];
  device.location = fields["location"];
  std::istringstream usb(fields["usb"]);
  usb >> declaration.usb.vendor >> declaration.usb.product >> declaration.usb.interface;
  device.physicalObjectName = "\\Device\\OrinVirtual" + file.stem().string();
  // A process that plugs devices in stands for one physical device.
  device.container = "virtual device " + std::to_string(pid);
  return declaration;
}

ErrorCode virtualDevices(std::vector<PresentDevice>& out) {
  const auto declarations = declarationDir();
  if (!declarations) return kErrorAccessDenied;
  const fs::path& dir = *declarations;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return kErrorSuccess;
  fs::directory_iterator it(dir, ec);
  if (ec) return errorFromErrno(ec.value());
  std::vector<std::pair<std::string, PresentDevice>> found;
  std::optional<std::vector<PhonePortName>> phoneNames;  // read once, when a port needs it
  for (const auto& entry : it) {
    if (entry.path().extension() != kDeclarationExtension) continue;
    auto declaration = readLiveDeclaration(entry.path());
    if (!declaration) {
      // Its process is gone (or the file is not ours to read).
      fs::remove(entry.path(), ec);
      continue;
    }
    if (const UsbPortId& usb = declaration->usb; !usb.vendor.empty()) {
      if (!phoneNames) phoneNames = installedPhonePortNames();
      if (auto name = phonePortName(*phoneNames, usb.vendor, usb.product, usb.interface))
        declaration->device.name = declaration->device.description = *name;
    }
    found.emplace_back(entry.path().stem().string(), std::move(declaration->device));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return declarationOrder(a.first) < declarationOrder(b.first);
  });
  for (auto& [id, device] : found) out.push_back(std::move(device));
  return kErrorSuccess;
}

}  // namespace devices

namespace {

// The COM names this process holds for its plugged-in ports, by declaration
// id. Never destroyed: a claim released during static destruction would
// reach a registry store that is already gone; the kernel drops the claim's
// lock when the process ends.
std::mutex g_claimsMutex;
std::map<std::string, std::unique_ptr<ComNameClaim>>& claims() {
  static auto* held = new std::map<std::string, std::unique_ptr<ComNameClaim>>;
  return *held;
}

bool writeDeclaration(const fs::path& dir, const std::string& id, const VirtualDevice& device) {
  const pid_t pid = getpid();
  std::ostringstream text;
  text << "pid=" << pid << "\nstart=" << devices::processStartTime(pid)
       << "\nrole=" << devices::roleName(device.role)
       << "\npath=" << devices::oneLine(device.devicePath)
       << "\nname=" << devices::oneLine(device.name)
       << "\ndescription=" << devices::oneLine(device.description)
       << "\nlocation=" << devices::oneLine(device.location) << "\n";
  if (!device.usb.vendor.empty())
    text << "usb="
         << devices::oneLine(device.usb.vendor + " " + device.usb.product + " " +
                             device.usb.interface)
         << "\n";
  const ErrorCode error =
      writeFileAtomically(dir / (id + devices::kDeclarationExtension), text.str(), 0600);
  if (error != kErrorSuccess) setLastError(error);
  return error == kErrorSuccess;
}

}  // namespace

std::optional<std::string> plugVirtualDevice(const VirtualDevice& device, std::string* comName) {
  static std::atomic<int> sequence{0};
  if (device.devicePath.empty()) {
    setLastError(kErrorInvalidParameter);
    return std::nullopt;
  }
  const auto declarations = devices::declarationDir();
  if (!declarations) return std::nullopt;
  const fs::path& dir = *declarations;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    setLastError(errorFromErrno(ec.value()));
    return std::nullopt;
  }
  const std::string id = std::to_string(getpid()) + "-" + std::to_string(++sequence);
  std::unique_ptr<ComNameClaim> claim;
  if (device.role != DeviceRole::UsbDevice) {
    // A port that already has its name (claimed by its owner) keeps it.
    auto existing = registry::readString(Hive::LocalMachine, kSerialCommKey, device.devicePath);
    if (!existing) {
      ErrorCode error = kErrorSuccess;
      claim = ComNameClaim::claim(device.devicePath, error);
      if (!claim) {
        setLastError(error);
        return std::nullopt;
      }
      existing = claim->name();
    }
    if (comName) *comName = *existing;
  }
  if (!writeDeclaration(dir, id, device)) return std::nullopt;
  if (claim) {
    std::lock_guard lock(g_claimsMutex);
    claims()[id] = std::move(claim);
  }
  return id;
}

bool unplugVirtualDevice(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return false;
  const std::string own = std::to_string(getpid()) + "-";
  if (id.compare(0, own.size(), own) != 0) return false;
  std::error_code ec;
  const auto dir = devices::declarationDir();
  const bool removed = dir && fs::remove(*dir / (id + devices::kDeclarationExtension), ec);
  std::lock_guard lock(g_claimsMutex);
  claims().erase(id);
  return removed;
}

}  // namespace orin::platform
