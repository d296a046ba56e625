#pragma once
// Where the phone is: the recorded connection, read through LinkCore from
// the "Common" product folder, or a port named on the command line.
#include <optional>
#include <string>
#include <vector>

#include "LinkCore.h"

namespace orin::tools {

struct PhonePort {
  int32_t port = 0;        // COM number of the OBEX service
  int32_t transport = 11;  // connection transport code
};

// LinkCore.so of the "Common" product folder, loaded for the life of the
// object.
class LinkCoreLibrary {
 public:
  LinkCoreLibrary();
  ~LinkCoreLibrary();
  LinkCoreLibrary(const LinkCoreLibrary&) = delete;
  LinkCoreLibrary& operator=(const LinkCoreLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  const std::string& error() const { return error_; }
  void* entry(const char* name) const;

 private:
  void* module_ = nullptr;
  std::string error_;
};

// The recorded connection; nullopt with `error` set when none is usable.
std::optional<ConnCommData> recordedConnection(std::string& error);
// The OBEX port: `--port COMn` when given, else the recorded connection's.
std::optional<PhonePort> locatePhone(const std::string& portOption, bool bluetooth,
                                     std::string& error);

}  // namespace orin::tools
