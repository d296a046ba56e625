#pragma once
// The names that the phone makers' Windows drivers give the ports of their
// USB phones ("TAVO Mobile USB WMC Data Modem"), by USB vendor, product and
// interface number. Linux names a port after the USB descriptors, which a
// phone may spell otherwise; the device search looks for the drivers' words.
//
// The table is text, one port a line, "#" starts a comment:
//   VENDOR PRODUCT INTERFACE NAME
// vendor and product as lsusb shows them (four hex digits), the interface
// number as bInterfaceNumber (hex, "*" for any), then the name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orin::platform::devices {

struct PhonePortName {
  std::string vendor, product, interface;  // lower-case hex; interface may be "*"
  std::string name;
};

// The entries of a table's text; malformed lines are skipped.
std::vector<PhonePortName> parsePhonePortNames(std::string_view text);

// The name for the port, from the first matching entry.
std::optional<std::string> phonePortName(const std::vector<PhonePortName>& table,
                                         std::string_view vendor, std::string_view product,
                                         std::string_view interface);

// The tables in effect, the first match winning: the user's
// (homeDir()/phone-names.conf), the system's
// (/etc/orin-pc-suite2/phone-names.conf), then the one installed with the
// suite (BasePath/udev/orin-phone-names.conf).
std::vector<PhonePortName> installedPhonePortNames();

}  // namespace orin::platform::devices
