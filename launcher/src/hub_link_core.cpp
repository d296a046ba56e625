/*
 * Wraps four entry points of the connection library. Each call loads the library, binds one
 * function by name and calls it. It copies any fixed-size text fields the function filled into
 * std::string before the library is released.
 */
#include "hub_link_core.h"

#include <cstring>

#include "LinkCore.h"
#include "orin/platform/library.h"

namespace orin::launcher {

namespace {

constexpr const char* kLibrary = "Common/LinkCore.dll";

template <size_t N>
std::string field(const char (&text)[N]) {
  // strnlen stops at N, so an array without a terminating zero yields all N characters rather than
  // overrunning.
  return std::string(text, strnlen(text, N));
}

PhoneRecord recordOf(const ConnCommData& data) { return {field(data.device), field(data.phone)}; }

}  // namespace

std::optional<CheckResult> connIsEnableConnected() {
  const platform::ScopedLibrary library(kLibrary);
  auto check = library.bind<PFN_Conn_RecordArg>("Conn_IsEnableConnected");
  if (!check) return std::nullopt;
  // Zero-initialised so fields the library leaves unset read as empty strings.
  ConnCommData data{};
  const int result = check(&data);
  return CheckResult{result, recordOf(data)};
}

std::optional<int> connDivisionDevice() {
  const platform::ScopedLibrary library(kLibrary);
  auto division = library.bind<PFN_Conn_NoArgs>("Conn_DivisionDevice");
  if (!division) return std::nullopt;
  return division();
}

std::optional<PhoneRecord> getConnCommData() {
  const platform::ScopedLibrary library(kLibrary);
  auto get = library.bind<PFN_Conn_RecordArg>("GetConnCommData");
  if (!get) return std::nullopt;
  ConnCommData data{};
  get(&data);
  return recordOf(data);
}

void connDisConnectPhone() {
  const platform::ScopedLibrary library(kLibrary);
  if (auto disconnect = library.bind<PFN_Conn_NoArgs>("Conn_DisConnectPhone")) disconnect();
}

}  // namespace orin::launcher
