#pragma once
// The phone's modem: reads command lines ending in CR (NUL bytes and LF are
// ignored, as a line-oriented modem does), echoes each line and answers it
// with the final result a phone gives.
#include <string>

#include "options.h"
#include "port_service.h"

namespace orin::phone {

struct PhoneIdentity {
  std::string model;
  std::string imei;
};

class AtModem : public PortService {
 public:
  AtModem(PhoneIdentity identity, Faults faults);
  void onBytes(std::string_view bytes, PortOutput& out) override;

  // Longest command line kept; a longer one is answered with ERROR.
  static constexpr size_t kMaxLine = 512;

 private:
  void onLine(PortOutput& out);
  std::string answer(const std::string& line) const;
  void deliver(const std::string& reply, PortOutput& out) const;

  PhoneIdentity identity_;
  Faults faults_;
  std::string line_;
  bool overlong_ = false;
  int commands_ = 0;
  bool gone_ = false;
};

}  // namespace orin::phone
