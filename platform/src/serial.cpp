#include "orin/platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "orin/platform/ascii_case.h"
#include "orin/platform/devices.h"
#include "orin/platform/registry.h"

namespace orin::platform {

namespace {

constexpr int kMaxComDigits = 6;

bool startsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  size_t n = strlen(prefix);
  if (text.size() < at + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (upperAscii(text[at + i]) != prefix[i]) return false;
  return true;
}

// Where the kernel says that a line cannot be reached any more (ENXIO,
// ENODEV: a device unplugged, a pseudo-terminal whose master is closed) the
// port is as missing as one with a wrong name. A node the user may not open
// (not in the group that owns it) is not a port in use: only a port that is
// really held (EBUSY from TIOCEXCL, a held lock) is access denied.
ErrorCode openError(int err) {
  if (err == ENXIO || err == ENODEV) return kErrorFileNotFound;
  if (err == EACCES || err == EPERM) return kErrorPrivilegeNotHeld;
  return errorFromErrno(err);
}

std::optional<speed_t> speedFor(uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return std::nullopt;
  }
}

std::optional<tcflag_t> characterSize(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

// True when the line was hung up (the other end or the device is gone).
bool hungUp(int fd) {
  pollfd p{fd, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

std::optional<int> comNumber(const std::string& name) {
  size_t at = 0;
  if (name.starts_with("\\\\.\\")) at = 4;
  if (!startsWithNoCase(name, at, "COM")) return std::nullopt;
  at += 3;
  size_t end = name.size();
  if (end > at && name[end - 1] == ':') --end;
  if (end == at || end - at > kMaxComDigits) return std::nullopt;
  int number = 0;
  for (size_t i = at; i < end; ++i) {
    if (!isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  if (number <= 0) return std::nullopt;
  return number;
}

std::optional<std::string> resolvePortName(const std::string& name) {
  if (name.starts_with('/')) return name;
  auto number = comNumber(name);
  if (!number) return std::nullopt;
  for (const RegValue& value : registry::values(Hive::LocalMachine, kSerialCommKey)) {
    if (value.type == ValueType::String && comNumber(value.text) == number && !value.name.empty())
      return value.name;
  }
  return std::nullopt;
}

std::unique_ptr<SerialPort> SerialPort::open(const std::string& name, ErrorCode& error) {
  // The map may be older than the devices present (a device replugged or
  // swapped, a machine restarted since): a COM name must lead to the device
  // that holds the number now.
  if (comNumber(name)) syncSerialComm();
  auto path = resolvePortName(name);
  if (!path) {
    error = kErrorFileNotFound;
    return nullptr;
  }
  int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = openError(errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    ::close(fd);
    error = kErrorFileNotFound;
    return nullptr;
  }
  // TIOCEXCL does not stop a privileged opener, so the flock is what really
  // keeps a second program off the port; TIOCEXCL also keeps out programs
  // that do not take the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errorFromErrno(errno);  // EWOULDBLOCK: held elsewhere, access denied
    ::close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  error = kErrorSuccess;
  std::unique_ptr<SerialPort> port(new SerialPort(fd, *path));
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) port->saved_ = settings;
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ < 0) return;
  if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
  // The exclusive flag belongs to the terminal, not to this descriptor: a
  // terminal that someone else keeps open would stay closed to everyone.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool SerialPort::configure(uint32_t baud, char parity, int dataBits, int stopBits) {
  auto speed = speedFor(baud);
  auto size = characterSize(dataBits);
  if (!speed || !size || (stopBits != 1 && stopBits != 2)) return false;
  parity = upperAscii(parity);
  if (parity != 'N' && parity != 'E' && parity != 'O') return false;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= *size | CLOCAL | CREAD;
  if (parity != 'N') tio.c_cflag |= PARENB;
  if (parity == 'O') tio.c_cflag |= PARODD;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, *speed) != 0 || cfsetospeed(&tio, *speed) != 0) return false;
  return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::setRts(bool on) {
  int bits = TIOCM_RTS;
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // Pseudo-terminals and some USB serial functions have no modem control
  // lines; for them there is nothing to set.
  return errno == ENOTTY || errno == EINVAL;
}

bool SerialPort::purge() { return tcflush(fd_, TCIOFLUSH) == 0; }

int SerialPort::bytesWaiting() const {
  int count = 0;
  if (ioctl(fd_, FIONREAD, &count) != 0) return -1;
  if (count == 0 && hungUp(fd_)) return -1;
  return count;
}

ssize_t SerialPort::read(void* buffer, size_t size) {
  if (size == 0) return 0;
  ssize_t n;
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return n;
  if (n < 0) return errno == EAGAIN ? 0 : -1;
  // Zero bytes: either nothing waits (a non-blocking line with VMIN 0) or
  // the line was hung up.
  return hungUp(fd_) ? -1 : 0;
}

ssize_t SerialPort::write(const void* data, size_t size, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    pollfd p{fd_, POLLOUT, 0};
    int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
  }
  return static_cast<ssize_t>(done);
}

bool SerialPort::waitReadable(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Rounded up: a wait cut short by truncation would make timed read
    // cycles end a little early.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    return (p.revents & POLLIN) != 0;
  }
}

}  // namespace orin::platform
