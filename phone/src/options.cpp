/*
 * Turns the command line into PhoneOptions. parseOptions walks the arguments as switch and value
 * pairs, handing store switches to applyStoreOption and each --fault value to applyFault, which
 * sets fields of Faults. After the loop, the hostile and noindex faults and the model are copied
 * into the store options, so they hold whatever order the switches came in. Help stops parsing and
 * returns what was gathered so far; the first bad argument returns nullopt with its message in
 * error.
 */
#include "options.h"

#include <charconv>

#include "obex_codec.h"
#include "personality_link.h"

#include "store_options.h"

namespace orin::phone {

namespace {

// Accepts only a whole nonnegative decimal int: "12" gives 12, while an empty text, "12x", "-1" or
// a value past INT_MAX give nullopt.
std::optional<int> parseCount(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "OPERATION:N", the N-th (from 1) request of a named OBEX operation.
std::optional<ObexPoint> parsePoint(std::string_view text) {
  static constexpr std::pair<std::string_view, uint8_t> kOperations[] = {
      {"connect", obex::kOpConnect}, {"disconnect", obex::kOpDisconnect},
      {"put", obex::kOpPut},         {"get", obex::kOpGet},
      {"setpath", obex::kOpSetPath}, {"action", obex::kOpAction}};
  // The count must be at least 1, and the opcode is stored without its final bit; for example,
  // "put:2" gives the put opcode and 2.
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto number = parseCount(text.substr(colon + 1));
  if (!number || *number == 0) return std::nullopt;
  for (const auto& [name, code] : kOperations)
    if (text.substr(0, colon) == name)
      return ObexPoint{static_cast<uint8_t>(code & ~obex::kFinalBit), *number};
  return std::nullopt;
}

// "kind", "kind:N" or "kind:OPERATION:N"; false when the switch is unknown or
// its argument is bad.
bool applyFault(const std::string& spec, Faults& faults) {
  auto colon = spec.find(':');
  // Two colons mean kind:OPERATION:N, which only halt and vanish accept; for example,
  // "vanish:get:3" sets vanishAt to the third GET.
  if (colon != std::string::npos && spec.find(':', colon + 1) != std::string::npos) {
    auto point = parsePoint(std::string_view(spec).substr(colon + 1));
    std::string kind = spec.substr(0, colon);
    if (!point || (kind != "halt" && kind != "vanish")) return false;
    (kind == "halt" ? faults.haltAt : faults.vanishAt) = point;
    return true;
  }
  std::string kind = spec.substr(0, colon);
  std::optional<int> number;
  if (colon != std::string::npos) {
    number = parseCount(std::string_view(spec).substr(colon + 1));
    if (!number) return false;
  }
  // Plain kinds take no number and numbered kinds need one, so "silent:1" and a bare "cme" are
  // both unknown. halt:N also needs N above 0, while vanish:0 and mute:0 are accepted.
  const bool plain = colon == std::string::npos;
  if (kind == "silent" && plain)
    faults.silent = true;
  else if (kind == "error" && plain)
    faults.error = true;
  else if (kind == "pieces" && plain)
    faults.pieces = true;
  else if (kind == "busy" && plain)
    faults.busy = true;
  else if (kind == "flood" && plain)
    faults.flood = true;
  else if (kind == "hostile" && plain)
    faults.hostile = true;
  else if (kind == "noindex" && plain)
    faults.noIndex = true;
  else if (kind == "nulecho" && plain)
    faults.echoNul = true;
  else if (kind == "cme" && number)
    faults.cmeError = *number;
  else if (kind == "slow" && number)
    faults.slow = std::chrono::milliseconds(*number);
  else if (kind == "vanish" && number)
    faults.vanishAfter = *number;
  else if (kind == "mute" && number)
    faults.muteAfter = *number;
  else if (kind == "halt" && number && *number > 0)
    faults.haltAtCommand = *number;
  else
    return false;
  return true;
}

}  // namespace

std::optional<PhoneOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                         bool& help) {
  PhoneOptions options;
  help = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return options;
    }
    if (arg != "--model" && arg != "--imei" && arg != "--fault" && arg != "--link" &&
        arg != "--usb-names" && !isStoreOption(arg)) {
      error = "unknown argument: " + arg;
      return std::nullopt;
    }
    // Every accepted switch takes the next argument as its value, so a switch at the end is an
    // error.
    if (i + 1 == args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (isStoreOption(arg)) {
      if (!applyStoreOption(arg, value, options.store, error)) return std::nullopt;
    } else if (arg == "--link") {
      auto link = linkFromName(value);
      if (!link) {
        error = "unknown link: " + value;
        return std::nullopt;
      }
      options.link = *link;
    } else if (arg == "--usb-names") {
      if (value != "driver" && value != "descriptors") {
        error = "unknown USB names: " + value;
        return std::nullopt;
      }
      options.usbNames = value == "driver" ? UsbNames::Driver : UsbNames::Descriptors;
    } else if (arg == "--model") {
      options.model = value;
    } else if (arg == "--imei") {
      options.imei = value;
    } else if (!applyFault(value, options.faults)) {
      error = "unknown fault: " + value;
      return std::nullopt;
    }
  }
  options.store.hostile = options.faults.hostile;
  options.store.mediaIndex = !options.faults.noIndex;
  options.store.model = options.model;
  return options;
}

std::string usage() {
  return "usage: orin-virtual-phone [--model TEXT] [--imei TEXT] [--fault FAULT]...\n"
         "       [--link usb|usb-modem|bluetooth] [--usb-names driver|descriptors]\n"
         "faults: silent, error, cme:N, pieces, slow:MS, busy, flood, vanish:N, hostile, noindex, "
         "mute:N,\n"
         "        nulecho, halt:N, halt:OPERATION:N, vanish:OPERATION:N\n"
         "        (OPERATION: connect, disconnect, put, get, setpath or action; N counts its\n"
         "        requests from 1, halt:N the AT commands; halt falls silent there and\n"
         "        prints \"halted\")\n" +
         std::string(kStoreUsage) +
         "Prints one line per port (COMn DEVICE DESCRIPTION) when ready; stop with SIGTERM.\n";
}

}  // namespace orin::phone
