// The port and model text rules on any text: the port number is read as
// atoi reads it (so "-2" is -2), its device name names that number, and
// every model gets an IMEI command.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "orin/connlib/phone_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const int port = orin::connlib::PortNumberFromText(text);
  FUZZ_CHECK(orin::connlib::portPath(port).find(std::to_string(port)) != std::string::npos);
  const int table = orin::connlib::IsModelTablePhone(text);
  FUZZ_CHECK(table == 0 || table == 1);
  FUZZ_CHECK(orin::connlib::ImeiCommand(text) != nullptr);
  return 0;
}
