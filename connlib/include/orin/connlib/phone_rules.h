#pragma once
// What the suite knows about phones and port names.
#include <string>
#include <string_view>

namespace orin::connlib {

// 1 when the model text names a phone of the model table (reached through
// its data-modem port and asked for its IMEI with "AT+CGSN"), else 0.
int IsModelTablePhone(std::string_view model);

// The command that asks the phone of this model for its IMEI: "AT+CGSN\r"
// for a phone of the model table, "AT%IMEI\r" for any other.
const char* ImeiCommand(std::string_view model);

// The port number in a port text: "COM12" → 12, "USB[COM5]" → 5,
// "Bluetooth[COM7]" → 7, "COM3 (OBEX)" → 3; 0 when there is none.
int PortNumberFromText(std::string_view text);

// The path that opens port n: "COM9", "\\.\COM10".
std::string portPath(int portNumber);

}  // namespace orin::connlib
