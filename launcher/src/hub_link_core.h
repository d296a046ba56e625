#pragma once
// The launcher's calls into the connection library, loaded for each call
// from "Common/LinkCore.dll" below the current folder and released again.
#include <optional>
#include <string>

namespace orin::launcher {

struct PhoneRecord {
  std::string device;  // CONN_DEVICE
  std::string phone;   // CONN_PHONE (the model)
};

struct CheckResult {
  int result = 0;
  PhoneRecord record;
};

// Conn_IsEnableConnected; nullopt when the library or entry is missing.
std::optional<CheckResult> connIsEnableConnected();
// Conn_DivisionDevice; nullopt when the library or entry is missing.
std::optional<int> connDivisionDevice();
// GetConnCommData (its result is not used); nullopt when missing.
std::optional<PhoneRecord> getConnCommData();
// Conn_DisConnectPhone when the library has it.
void connDisConnectPhone();

}  // namespace orin::launcher
