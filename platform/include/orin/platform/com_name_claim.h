#pragma once
// COM numbers that a device holds while it is plugged in.
#include <memory>
#include <string>

#include "orin/platform/errors.h"

namespace orin::platform {

// A COM name that a device (a virtual phone's port) holds in SERIALCOMM for
// as long as the object lives. Holders mark their numbers with an flock on
// runtimeDir()/serialcomm/COMn.lock, so two devices never get one number and
// a number left behind by a holder that died is given out again. A device
// with a stable identity gets the number it had before, and its number is
// never given to another device.
class ComNameClaim {
 public:
  // Records the device under the number remembered for `identity` if that
  // is free, else under the lowest COM number from `first` up that no other
  // device uses, holds or has had. nullptr with `error` set when the
  // registry store cannot be written or no number is free.
  static std::unique_ptr<ComNameClaim> claim(const std::string& devicePath, ErrorCode& error,
                                             int first = 3, const std::string& identity = {});
  // Removes the SERIALCOMM value again.
  ~ComNameClaim();
  ComNameClaim(const ComNameClaim&) = delete;
  ComNameClaim& operator=(const ComNameClaim&) = delete;

  const std::string& name() const { return name_; }  // "COM3"
  const std::string& devicePath() const { return path_; }

 private:
  ComNameClaim(int lockFd, std::string name, std::string path)
      : lockFd_(lockFd), name_(std::move(name)), path_(std::move(path)) {}
  int lockFd_ = -1;
  std::string name_;
  std::string path_;
};

}  // namespace orin::platform
