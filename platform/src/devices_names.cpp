/*
 * Reads the tables that map a USB phone's vendor, product and interface number to a port name, and
 * looks a port up in them. parsePhonePortNames turns each usable line into an entry with
 * lower-case hex and an interface number without leading zeros. installedPhonePortNames parses the
 * user's file, the system's file and, when the registry gives a base path, the suite's file, and
 * joins the entries in that order. phonePortName scans front to back, so an entry from an earlier
 * file wins.
 */
#include "devices_names.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "orin/platform/ascii_case.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"

namespace orin::platform::devices {

namespace {

// Empty text is rejected, so a missing field never passes; with maxDigits 4, "1A2B" passes and
// "12345" fails.
bool isHex(std::string_view text, size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// "1" and "01" are the same interface.
std::string withoutLeadingZeros(std::string_view hex) {
  const size_t first = hex.find_first_not_of('0');
  // Text of zeros alone gives "0", so "00" and "0" match; "0A" gives "a".
  return first == std::string_view::npos ? "0" : toLowerAscii(hex.substr(first));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  // A file that cannot be opened yields an empty string, which parses to no entries, so a missing
  // table is just skipped.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<PhonePortName> parsePhonePortNames(std::string_view text) {
  std::vector<PhonePortName> table;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // The comment is cut before the line is split, so a "#" inside a name ends the name there.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    PhonePortName entry;
    // Lines with fewer than three words, such as blank or comment-only lines, are skipped.
    if (!(words >> entry.vendor >> entry.product >> entry.interface)) continue;
    // The name is the rest of the line and may contain spaces; trailing whitespace, including a
    // '\r' from CRLF files, is trimmed next.
    std::getline(words >> std::ws, entry.name);
    while (!entry.name.empty() && std::isspace(static_cast<unsigned char>(entry.name.back())))
      entry.name.pop_back();
    if (!isHex(entry.vendor, 4) || !isHex(entry.product, 4) || entry.name.empty()) continue;
    if (entry.interface != "*" && !isHex(entry.interface, 2)) continue;
    entry.vendor = toLowerAscii(entry.vendor);
    entry.product = toLowerAscii(entry.product);
    // Lookups normalise their interface the same way, so a stored "1" matches a queried "01".
    if (entry.interface != "*") entry.interface = withoutLeadingZeros(entry.interface);
    table.push_back(std::move(entry));
  }
  return table;
}

std::optional<std::string> phonePortName(const std::vector<PhonePortName>& table,
                                         std::string_view vendor, std::string_view product,
                                         std::string_view interface) {
  const std::string v = toLowerAscii(vendor), p = toLowerAscii(product);
  // An empty interface stays empty, so only "*" entries can match it.
  const std::string i = interface.empty() ? "" : withoutLeadingZeros(interface);
  for (const auto& entry : table) {
    // The first match in table order wins, so a specific entry placed after a "*" entry for the
    // same device is never reached.
    if (entry.vendor == v && entry.product == p && (entry.interface == "*" || entry.interface == i))
      return entry.name;
  }
  return std::nullopt;
}

std::vector<PhonePortName> installedPhonePortNames() {
  std::vector<std::filesystem::path> paths = {homeDir() / "phone-names.conf",
                                              "/etc/orin-pc-suite2/phone-names.conf"};
  // The suite's table is added only when the registry value exists and is not empty.
  if (auto base = registry::readString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "BasePath");
      base && !base->empty())
    paths.push_back(std::filesystem::path(*base) / "udev" / "orin-phone-names.conf");
  std::vector<PhonePortName> table;
  for (const auto& path : paths) {
    auto entries = parsePhonePortNames(readFile(path));
    table.insert(table.end(), entries.begin(), entries.end());
  }
  return table;
}

}  // namespace orin::platform::devices
