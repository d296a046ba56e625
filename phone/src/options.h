#pragma once
// The virtual phone's command line.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "obex_store.h"

namespace orin::phone {

// A point in the file store's exchange: the number-th request (from 1) of
// one OBEX operation, counted from the phone's start. The operation is its
// code without the final bit (PUT and GET have both forms).
struct ObexPoint {
  uint8_t operation = 0;
  int number = 0;
};

// Ways the phone can be told to misbehave; several may be combined.
struct Faults {
  bool silent = false;                  // never answers, not even the echo
  bool error = false;                   // "ERROR" to every command
  std::optional<int> cmeError{};        // "+CME ERROR: N" to every command
  bool pieces = false;                  // answers in fragments with pauses
  std::chrono::milliseconds slow{0};    // waits this long before answering
  bool busy = false;                    // holds its own ports so others are refused
  bool flood = false;                   // streams garbage without end
  std::optional<int> vanishAfter{};     // after N commands, gone mid-answer
  bool hostile = false;                 // the file store sends hostile names and bad packets
  bool noIndex = false;                 // the file store offers no media index
  std::optional<int> muteAfter{};       // after N OBEX answers, the file store falls silent
  std::optional<int> haltAtCommand{};   // from the N-th AT command on, silent; says "halted"
  std::optional<ObexPoint> haltAt{};    // the file store falls silent there, says "halted"
  std::optional<ObexPoint> vanishAt{};  // there, gone mid-answer
  bool echoNul = false;                 // echoes the NUL a command ends with
};

// How the phone is linked to the PC (see personality_link.h).
enum class Link { Plain, Usb, UsbModem, Bluetooth };
// How a USB phone's ports are named (see personality_link.h).
enum class UsbNames { Driver, Descriptors };

struct PhoneOptions {
  std::string model = "TAVO M100";
  std::string imei = "356938035643809";
  Faults faults;
  Link link = Link::Plain;
  UsbNames usbNames = UsbNames::Driver;
  StoreConfig store;  // served on an OBEX port when store.dir is set
};

// Parses the arguments after the program name. nullopt with `error` set on a
// mistake; `help` is set for --help.
std::optional<PhoneOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                         bool& help);

std::string usage();

}  // namespace orin::phone
