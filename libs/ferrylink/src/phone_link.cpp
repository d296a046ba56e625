#include "phone_link.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "orin/platform/debug.h"
#include "orin/platform/devices.h"

namespace orin::ferrylink {

namespace {

constexpr uint32_t kBaud = 115200;
constexpr auto kSwitchWait = std::chrono::milliseconds(3000);

// Sends "AT+CPROT=0" and waits for "CONNECT" (or "OK"); false on "ERROR",
// silence or a closed line.
bool switchToObex(platform::SerialPort& port) {
  const std::string command = "AT+CPROT=0\r";
  if (port.write(command.data(), command.size()) != static_cast<ssize_t>(command.size()))
    return false;
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + kSwitchWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!port.waitReadable(std::chrono::milliseconds(100))) continue;
    char buffer[256];
    ssize_t got = port.read(buffer, sizeof buffer);
    if (got < 0) return false;
    answer.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = answer.find('\n')) != std::string::npos; answer.erase(0, end + 1)) {
      std::string line = answer.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("CONNECT", 0) == 0 || line == "OK") return true;
      if (line.find("ERROR") != std::string::npos) return false;
    }
  }
  return false;
}

// A modem port takes AT commands until it is switched. A USB phone whose
// OBEX interface has no port of its own on this system (cdc_acm makes ttys
// only for its modem interfaces) is reached through its modem port.
bool isModemPort(int32_t port) {
  std::vector<platform::DeviceInterface> modems;
  if (platform::presentDeviceInterfaces(platform::kGuidModemInterface, modems) !=
      platform::kErrorSuccess)
    return false;
  return std::any_of(modems.begin(), modems.end(), [port](const platform::DeviceInterface& modem) {
    return modem.portName && platform::comNumber(*modem.portName) == port;
  });
}

}  // namespace

bool isBluetoothTransport(int32_t transport) { return transport % 10 == 3; }

std::unique_ptr<PhoneLink> PhoneLink::open(int32_t port, int32_t transport,
                                           const std::atomic<bool>* cancel) {
  if (port <= 0) return nullptr;
  platform::ErrorCode error = 0;
  auto serial = platform::SerialPort::open("COM" + std::to_string(port), error);
  if (!serial) {
    platform::OutputDebugString("[FERRYLINK] cannot open COM" + std::to_string(port) + " (error " +
                                std::to_string(error) + ")");
    return nullptr;
  }
  serial->configure(kBaud);
  // What an earlier client left on the line (late answers, a USB modem's
  // buffered bytes) is not for this one.
  serial->purge();
  // A Bluetooth phone's single port and a modem port start in AT command
  // mode; a USB phone's OBEX interface takes the OBEX CONNECT as it is.
  const bool commandMode = isBluetoothTransport(transport) || isModemPort(port);
  if (commandMode && !switchToObex(*serial)) {
    platform::OutputDebugString("[FERRYLINK] the phone did not switch to OBEX");
    return nullptr;
  }
  return std::unique_ptr<PhoneLink>(new PhoneLink(std::move(serial), cancel));
}

PhoneLink::PhoneLink(std::unique_ptr<platform::SerialPort> port, const std::atomic<bool>* cancel)
    : port_(std::move(port)), client_(port_->fd(), cancel) {}

}  // namespace orin::ferrylink
