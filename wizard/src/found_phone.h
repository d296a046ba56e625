#pragma once
// What the search found and what the user chose, with the rules that turn
// one into the other.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orin::wizard {

// One phone port found by the search.
struct FoundPhone {
  int number = 0;
  std::string device;  // "USB" or "Bluetooth"
  std::string port;
  std::string modem;  // data-modem port, or empty
  std::string model;
  std::string imei;
};

// The connection the wizard records.
struct ChosenConnection {
  std::string phone;  // model
  std::string device;
  std::string port;
  std::string imei;
  std::string modem;
};

inline constexpr int kResultRows = 4;

struct ResultRows {
  std::array<std::optional<ChosenConnection>, kResultRows> rows;
  int preselected = 0;  // 1-based row, 0 = none
};

// The result page's rows: at most four found phones; a second phone on the
// same port as the first (a phone seen twice) gets no row of its own. Row 1
// is preselected when one phone was found or the second repeated the first.
ResultRows fillResultRows(const std::vector<FoundPhone>& found);

// Transport code: tens 2 for a model-table phone, else 1; units 3 for a
// Bluetooth device, else 1.
int transportCode(const std::string& model, const std::string& device);

// The port number handed to the security check: the port text without
// "COM" read as a decimal number, 3 when the text is empty.
int securityPortNumber(const std::string& port);

// The launcher message for a connected device: 4025 for USB, else 4026.
uint32_t launcherMessageFor(const std::string& device);

}  // namespace orin::wizard
