#include "orin/connlib/phone_rules.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "orin/platform/ascii_case.h"
#include "text_util.h"

namespace orin::connlib {

namespace {

// Models reached through a separate data-modem port, matched as substrings
// in exact case.
constexpr std::string_view kModelTable[] = {"TAVO QM201", "TAVO QM2XX", "QM117", "QM113", "QM114"};

// atoi: leading white space, an optional sign, the digits that follow;
// saturated instead of overflowing.
int readDecimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t number = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + (text[at] - '0');
    if (number > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -number : number);
}

}  // namespace

int IsModelTablePhone(std::string_view model) {
  for (std::string_view entry : kModelTable)
    if (model.find(entry) != std::string_view::npos) return 1;
  return 0;
}

const char* ImeiCommand(std::string_view model) {
  return IsModelTablePhone(model) == 1 ? "AT+CGSN\r" : "AT%IMEI\r";
}

int PortNumberFromText(std::string_view text) {
  // The number stands between "[COM" (or 'x' and three more characters) and
  // the first ']', ' ', ':' or 'x'; a plain "COMn" has no such frame.
  const size_t open = text.find_first_of("x[");
  const long start = (open == std::string_view::npos ? -1L : static_cast<long>(open)) + 4;
  const size_t close = text.find_first_of("x] :");
  const long end = close == std::string_view::npos ? -1L : static_cast<long>(close);
  if (end <= 0) {
    std::string plain = platform::toUpperAscii(text);
    detail::eraseAll(plain, "COM");
    return readDecimal(plain);
  }
  if (start > end) return 0;
  return readDecimal(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string portPath(int portNumber) {
  return (portNumber > 9 ? "\\\\.\\COM" : "COM") + std::to_string(portNumber);
}

}  // namespace orin::connlib
