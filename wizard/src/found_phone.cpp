/*
 * Rules that turn the search's found phones into the result page rows and into the values the
 * wizard records and sends: the transport code, the security-check port number and the launcher
 * message. Each function is pure and uses only its arguments and the model table check.
 */
#include "found_phone.h"

#include <strings.h>
#include <cstdlib>

#include "orin/connlib/phone_rules.h"
#include "page_messages.h"

namespace orin::wizard {

namespace {

ChosenConnection rowOf(const FoundPhone& phone) {
  return {phone.model, phone.device, phone.port, phone.imei, phone.modem};
}

bool equalsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

ResultRows fillResultRows(const std::vector<FoundPhone>& found) {
  ResultRows result;
  if (found.empty()) return result;
  result.rows[0] = rowOf(found[0]);
  const bool secondRepeatsFirst =
      found.size() > 1 && strcasecmp(found[1].port.c_str(), found[0].port.c_str()) == 0;
  if (found.size() > 1 && !secondRepeatsFirst) result.rows[1] = rowOf(found[1]);
  for (size_t i = 2; i < found.size() && i < static_cast<size_t>(kResultRows); ++i)
    result.rows[i] = rowOf(found[i]);
  if (found.size() == 1 || secondRepeatsFirst) result.preselected = 1;
  return result;
}

int transportCode(const std::string& model, const std::string& device) {
  const int tens = connlib::IsModelTablePhone(model) ? 2 : 1;
  const int units = equalsNoCase(device, "BlueTooth") ? 3 : 1;
  // Example: a Bluetooth device of a phone not in the model table gives 1*10+3 = 13.
  return tens * 10 + units;
}

int securityPortNumber(const std::string& port) {
  if (port.empty()) return 3;
  std::string digits = port;
  // Every "COM" is removed before parsing. "COM12" gives 12, and text with no leading digits after
  // removal gives 0.
  for (size_t at; (at = digits.find("COM")) != std::string::npos;) digits.erase(at, 3);
  return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
}

uint32_t launcherMessageFor(const std::string& device) {
  return equalsNoCase(device, "USB") ? WM_LAUNCHER_USB : WM_LAUNCHER_BLUETOOTH;
}

}  // namespace orin::wizard
