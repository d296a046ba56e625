#include "obex_switch_service.h"

#include <cctype>

namespace orin::phone {

namespace {

constexpr size_t kMaxHeldLine = 4096;

bool isObexSwitch(const std::string& line) {
  std::string command;
  for (char c : line)
    if (c != '\r' && c != '\n' && c != '\0' && c != ' ')
      command += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return command == "AT+CPROT=0";
}

}  // namespace

ObexSwitchService::ObexSwitchService(std::unique_ptr<PortService> modem,
                                     std::unique_ptr<ObexPortService> obex)
    : modem_(std::move(modem)), obex_(std::move(obex)) {}

void ObexSwitchService::onBytes(std::string_view bytes, PortOutput& out) {
  for (size_t i = 0; i < bytes.size();) {
    if (obexMode_) {
      obex_->onBytes(bytes.substr(i), out);
      if (obex_->disconnected()) obexMode_ = false;
      return;
    }
    // Whole command lines go to the modem, so the switch command is never
    // half-answered by it.
    char c = bytes[i++];
    line_ += c;
    if (c == '\r' || line_.size() >= kMaxHeldLine) {
      if (c == '\r' && isObexSwitch(line_)) {
        out.send(line_ + "\r\nCONNECT\r\n");
        obexMode_ = true;
      } else {
        modem_->onBytes(line_, out);
      }
      line_.clear();
    }
  }
}

}  // namespace orin::phone
