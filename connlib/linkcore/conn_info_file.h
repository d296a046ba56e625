#pragma once
// The connection file "Conninfo.ini": where it is and its CONNINFO keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "orin/connlib/record_field.h"

#include "LinkCore.h"

namespace orin::linkcore {

inline constexpr const char* kConnInfo = "CONNINFO";
inline constexpr const char* kKeyTrans = "CONN_TRANS";
inline constexpr const char* kKeyPhone = "CONN_PHONE";
inline constexpr const char* kKeyDevice = "CONN_DEVICE";
inline constexpr const char* kKeyPort = "CONN_PORT";
inline constexpr const char* kKeyModem = "CONN_MODEM";
inline constexpr const char* kKeyImei = "CONN_IMEI";
inline constexpr const char* kKeyUseApp = "CONN_USEAPP";

// The connection file named by HKLM "SOFTWARE\Orin PC SUITE2\Common"
// "ProductDir"; empty when the value is missing or empty.
std::string locateConnInfoFile();

// Reads and writes the CONNINFO section of one connection file. Without a
// file (the library was not attached) reads give nothing and writes do
// nothing.
class ConnInfoFile {
 public:
  explicit ConnInfoFile(std::string path) : path_(std::move(path)) {}

  std::string read(const char* key) const;
  // The leading decimal number of the value, 0 when missing or not numeric.
  int32_t readInt(const char* key) const;
  void write(const char* key, std::string_view value) const;
  void remove(const char* key) const;

 private:
  std::string path_;
};

using connlib::copyField;

}  // namespace orin::linkcore
