#pragma once
// The phone's modem: reads command lines ending in CR (NUL bytes and LF are
// ignored, as a line-oriented modem does), echoes each line and answers it
// with the final result a phone gives. It knows the commands PC tools start
// with: reset (ATZ, AT&F), the echo switch (ATE0/ATE1), the error reporting
// switch (AT+CMEE), power (AT+CFUN=1) and the manufacturer, model, revision and IMEI queries.
#include <optional>
#include <string>

#include "options.h"
#include "port_service.h"

namespace orin::phone {

struct PhoneIdentity {
  std::string model;
  std::string imei;
  std::string manufacturer = "TAVO Mobile";
  std::string revision = "R1A014";
};

class AtModem : public PortService {
 public:
  AtModem(PhoneIdentity identity, Faults faults);
  void onBytes(std::string_view bytes, PortOutput& out) override;
  void onLineDropped() override;

  // Longest command line kept; a longer one is answered with ERROR.
  static constexpr size_t kMaxLine = 512;

 private:
  void onLine(PortOutput& out, bool echoNul);
  std::string answer(const std::string& line);
  std::optional<std::string> identityAnswer(const std::string& command) const;
  std::optional<std::string> settingAnswer(const std::string& command);
  void deliver(const std::string& reply, PortOutput& out) const;

  PhoneIdentity identity_;
  Faults faults_;
  std::string line_;
  bool overlong_ = false;
  bool echo_ = true;
  int errorReports_ = 0;  // AT+CMEE: 0 plain ERROR, 1 numeric, 2 verbose
  int commands_ = 0;
  bool gone_ = false;
  bool halted_ = false;
};

}  // namespace orin::phone
