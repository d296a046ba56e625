#include "obex_switch_service.h"

#include "obex_codec.h"
#include "orin/platform/ascii_case.h"

namespace orin::phone {

namespace {

constexpr size_t kMaxHeldLine = 4096;

bool isObexSwitch(const std::string& line) {
  std::string command;
  for (char c : line)
    if (c != '\r' && c != '\n' && c != '\0' && c != ' ') command += platform::upperAscii(c);
  return command == "AT+CPROT=0";
}

// Nothing but the line ends and NULs that come between commands.
bool isBlank(const std::string& line) {
  return line.find_first_not_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool startsCommand(char c) { return c == 'A' || c == 'a' || c == '\r' || c == '\n' || c == '\0'; }

// False once the line's first two letters show it is no "AT" command.
bool startsWithAt(const std::string& line) {
  size_t first = line.find_first_not_of(std::string("\r\n\0", 3));
  if (first == std::string::npos || first + 1 >= line.size()) return true;
  char second = line[first + 1];
  return second == 'T' || second == 't' || second == '\r';
}

}  // namespace

ObexSwitchService::ObexSwitchService(std::unique_ptr<PortService> modem,
                                     std::unique_ptr<ObexPortService> obex, Entry entry)
    : modem_(std::move(modem)), obex_(std::move(obex)), entry_(entry) {}

bool ObexSwitchService::startsObexConnect(char c) const {
  return entry_ == Entry::CommandOrConnect && static_cast<uint8_t>(c) == obex::kOpConnect &&
         isBlank(line_);
}

void ObexSwitchService::onBytes(std::string_view bytes, PortOutput& out) {
  for (size_t i = 0; i < bytes.size();) {
    if (!obexMode_ && startsObexConnect(bytes[i])) {
      line_.clear();
      enterObex();
    }
    if (obexMode_) {
      if (!obex_) return;
      obex_->onBytes(bytes.substr(i), out);
      if (obex_->disconnected()) leaveObex();
      return;
    }
    // Whole command lines go to the modem, so the switch command is never
    // half-answered by it. What comes before a command is line noise (the
    // rest of an abandoned OBEX packet, say) and is dropped, as a modem
    // waits for "AT".
    char c = bytes[i++];
    if (isBlank(line_) && !startsCommand(c)) continue;
    line_ += c;
    if (!startsWithAt(line_)) {
      line_.clear();
      continue;
    }
    if (c == '\r' || line_.size() >= kMaxHeldLine) {
      if (c == '\r' && isObexSwitch(line_)) {
        out.send(line_ + "\r\nCONNECT\r\n");
        enterObex();
      } else {
        modem_->onBytes(line_, out);
      }
      line_.clear();
    }
  }
}

void ObexSwitchService::enterObex() {
  obexMode_ = true;
  if (obex_) obex_->onLineDropped();  // a fresh session
}

void ObexSwitchService::leaveObex() {
  obexMode_ = false;
  if (obex_) obex_->onLineDropped();  // nothing left half-done
}

void ObexSwitchService::onLineDropped() {
  line_.clear();
  modem_->onLineDropped();
  leaveObex();
}

void ObexSwitchService::onQuiet(std::chrono::milliseconds quiet) {
  if (!obexMode_) return;
  // A client that holds a session open may stay quiet as long as it likes;
  // the PC closing the port ends that session.
  if (quiet >= kObexTimeout && !(obex_ && obex_->connected()))
    leaveObex();
  else if (obex_)
    obex_->onQuiet(quiet);
}

}  // namespace orin::phone
