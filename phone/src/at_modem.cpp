#include "at_modem.h"

#include <algorithm>
#include <cctype>

namespace orin::phone {

namespace {

constexpr size_t kPieceSize = 5;
constexpr std::chrono::milliseconds kPiecePause(40);

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(toupper(c)); });
  return text;
}

std::string finalResult(const std::string& result) { return "\r\n" + result + "\r\n"; }

std::string valueAnswer(const std::string& value) {
  return "\r\n" + value + "\r\n" + finalResult("OK");
}

}  // namespace

AtModem::AtModem(PhoneIdentity identity, Faults faults)
    : identity_(std::move(identity)), faults_(std::move(faults)) {}

void AtModem::onBytes(std::string_view bytes, PortOutput& out) {
  for (char c : bytes) {
    if (gone_) return;
    if (c == '\0' || c == '\n') continue;
    if (c == '\r') {
      onLine(out);
      continue;
    }
    if (line_.size() < kMaxLine)
      line_ += c;
    else
      overlong_ = true;
  }
}

void AtModem::onLine(PortOutput& out) {
  std::string line = std::move(line_);
  bool overlong = overlong_;
  line_.clear();
  overlong_ = false;
  if (line.empty() || faults_.silent) return;

  std::string reply = line + "\r" + (overlong ? finalResult("ERROR") : answer(line));
  ++commands_;
  if (faults_.vanishAfter && commands_ > *faults_.vanishAfter) {
    // Pulled out half-way through the answer.
    deliver(reply.substr(0, reply.size() / 2), out);
    out.hangUp();
    gone_ = true;
    return;
  }
  deliver(reply, out);
}

std::string AtModem::answer(const std::string& line) const {
  if (faults_.cmeError) return finalResult("+CME ERROR: " + std::to_string(*faults_.cmeError));
  if (faults_.error) return finalResult("ERROR");
  const std::string command = upper(line);
  if (command == "AT") return finalResult("OK");
  if (command == "AT+GMM") return valueAnswer(identity_.model);
  if (command == "AT%IMEI" || command == "AT+CGSN") return valueAnswer(identity_.imei);
  return finalResult("ERROR");
}

void AtModem::deliver(const std::string& reply, PortOutput& out) const {
  if (!faults_.pieces) {
    out.send(reply, faults_.slow);
    return;
  }
  for (size_t at = 0; at < reply.size(); at += kPieceSize)
    out.send(reply.substr(at, kPieceSize), at == 0 ? faults_.slow : kPiecePause);
}

}  // namespace orin::phone
