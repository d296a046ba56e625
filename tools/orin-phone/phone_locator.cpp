/*
 * Finds the phone's port through the suite's LinkCore library. LinkCoreLibrary reads the product
 * folder from the registry, loads LinkCore.dll from it, and keeps it loaded while its entry points
 * are used. recordedConnection asks it for the recorded connection. locatePhone prefers a --port
 * value and otherwise converts the recorded port into a COM number.
 */
#include "phone_locator.h"

#include "orin/platform/library.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"

namespace orin::tools {

namespace {
constexpr const char* kCommonKey = "SOFTWARE\\Orin PC SUITE2\\Common";
}

LinkCoreLibrary::LinkCoreLibrary() {
  auto folder =
      platform::registry::readString(platform::Hive::LocalMachine, kCommonKey, "ProductDir");
  // An absent or empty ProductDir leaves module_ null, so loaded() is false and entry() returns
  // nullptr.
  if (!folder || folder->empty()) {
    error_ = "the suite is not installed (no \"Common\" ProductDir)";
    return;
  }
  module_ = platform::LoadLibrary(*folder + "/LinkCore.dll");
  if (!module_) error_ = "cannot load LinkCore from " + *folder;
}

LinkCoreLibrary::~LinkCoreLibrary() {
  if (module_) platform::FreeLibrary(module_);
}

void* LinkCoreLibrary::entry(const char* name) const {
  return module_ ? platform::GetProcAddress(module_, name) : nullptr;
}

std::optional<ConnCommData> recordedConnection(std::string& error) {
  LinkCoreLibrary linkCore;
  if (!linkCore.loaded()) {
    error = linkCore.error();
    return std::nullopt;
  }
  auto get = reinterpret_cast<PFN_Conn_RecordArg>(linkCore.entry("GetConnCommData"));
  if (!get) {
    error = "LinkCore lacks GetConnCommData";
    return std::nullopt;
  }
  ConnCommData record{};
  // Any result other than 1 counts as no usable record.
  if (get(&record) != 1) {
    error = "no phone is recorded; run \"orin-phone search --record\" or give --port COMn";
    return std::nullopt;
  }
  return record;
}

std::optional<PhonePort> locatePhone(const std::string& portOption, bool bluetooth,
                                     std::string& error) {
  PhonePort phone;
  if (!portOption.empty()) {
    // A port that does not parse, or parses to zero or less, is refused. With --port, the
    // transport is 13 for --bluetooth, else 11, and the record is not read.
    auto number = platform::comNumber(portOption);
    if (!number || *number <= 0) {
      error = "not a port name: " + portOption;
      return std::nullopt;
    }
    phone.port = *number;
    phone.transport = bluetooth ? 13 : 11;
    return phone;
  }
  auto record = recordedConnection(error);
  if (!record) return std::nullopt;
  // The recorded transport is passed on as stored.
  auto number = platform::comNumber(record->port);
  if (!number || *number <= 0) {
    error = "the recorded connection has no usable port";
    return std::nullopt;
  }
  phone.port = *number;
  phone.transport = record->transport;
  return phone;
}

}  // namespace orin::tools
