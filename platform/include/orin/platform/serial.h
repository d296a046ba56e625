#pragma once
// COM ports on termios.
//
// A COM name ("COM7", "\\.\COM12", "COM7:") resolves to a device path through
// the SERIALCOMM map of the registry store: HKLM
// "HARDWARE\DEVICEMAP\SERIALCOMM", one value per port whose name is the
// device path and whose data is the port name, as on Windows. A name that
// starts with '/' is taken as a device path directly.
//
// Ports are opened exclusively (TIOCEXCL and a non-blocking flock, the
// convention shared by gammu and ModemManager): a port held by another
// process fails with kErrorAccessDenied, a port that does not exist with
// kErrorFileNotFound, a port the user has no permission to open with
// kErrorPrivilegeNotHeld.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orin/platform/errors.h"

namespace orin::platform {

inline constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// "COM7", "\\.\COM7", "com7:" → 7; nullopt when the text is not a COM name.
std::optional<int> comNumber(const std::string& name);

// The device path of a COM name (or the path itself); nullopt when unknown.
std::optional<std::string> resolvePortName(const std::string& name);

class SerialPort {
 public:
  // Opens the port for reading and writing, exclusively, non-blocking. A
  // COM name is resolved after SERIALCOMM is brought in step with the ports
  // present (syncSerialComm). nullptr on failure with `error` set
  // (kErrorAccessDenied when another process holds the port).
  static std::unique_ptr<SerialPort> open(const std::string& name, ErrorCode& error);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Raw mode with the given line settings (parity 'N', 'E' or 'O').
  bool configure(uint32_t baud, char parity = 'N', int dataBits = 8, int stopBits = 1);
  bool setRts(bool on);
  // Drops what waits in both directions (PurgeComm with abort and clear).
  bool purge();
  // Bytes waiting in the input queue (ClearCommError's cbInQue); -1 on error.
  int bytesWaiting() const;
  // Non-blocking read: the number of bytes read, 0 when none wait, -1 on error
  // (the line is gone).
  ssize_t read(void* buffer, size_t size);
  // Writes everything within the time-out: bytes written, -1 on error.
  ssize_t write(const void* data, size_t size,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  // Waits until input is available or the time-out passes; false on time-out
  // or error.
  bool waitReadable(std::chrono::milliseconds timeout);

  int fd() const { return fd_; }
  const std::string& devicePath() const { return path_; }

 private:
  SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  // The terminal's settings before it was opened, given back on close, so
  // that a terminal opened by mistake is not left in raw mode.
  std::optional<termios> saved_;
};

}  // namespace orin::platform
