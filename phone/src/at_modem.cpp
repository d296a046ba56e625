/*
 * Plays the phone's AT command port. onBytes collects bytes into line_ until CR, onLine builds the
 * echo and the answer for the finished line, answer picks the result text, and deliver writes it
 * to the port. The Faults given at construction bend each step: silence, forced errors, a halt or
 * a vanish after a counted command, and slow or piecewise output. echo_ and errorReports_ hold the
 * settings that ATZ, ATE and AT+CMEE change between lines.
 */
#include "at_modem.h"

#include <cstdio>

#include "orin/platform/ascii_case.h"

namespace orin::phone {

namespace {

constexpr size_t kPieceSize = 5;
constexpr std::chrono::milliseconds kPiecePause(40);

// Results are framed by CR LF on both sides; valueAnswer puts the framed value line before the
// framed OK.
std::string finalResult(const std::string& result) { return "\r\n" + result + "\r\n"; }

std::string valueAnswer(const std::string& value) {
  return "\r\n" + value + "\r\n" + finalResult("OK");
}

}  // namespace

AtModem::AtModem(PhoneIdentity identity, Faults faults)
    : identity_(std::move(identity)), faults_(std::move(faults)) {}

void AtModem::onBytes(std::string_view bytes, PortOutput& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (gone_) return;
    // With nulecho and echo on, a lone NUL is sent straight back rather than dropped; NUL and LF
    // are never stored in the line.
    if (c == '\0' && faults_.echoNul && echo_ && !faults_.silent) {
      out.send(std::string(1, '\0'), faults_.slow);
      continue;
    }
    if (c == '\0' || c == '\n') continue;
    if (c == '\r') {
      // The NUL ending a command is echoed before the answer, as a phone
      // that echoes each byte while it works on the command does.
      bool echoNul = faults_.echoNul && i + 1 < bytes.size() && bytes[i + 1] == '\0';
      // The NUL after CR is consumed here so it is not echoed again on its own; with an empty line
      // it stays, and the branch above echoes it alone.
      if (echoNul && !line_.empty()) ++i;
      onLine(out, echoNul);
      continue;
    }
    // Bytes past kMaxLine are dropped, but the line still ends at CR, where overlong_ turns the
    // answer into ERROR.
    if (line_.size() < kMaxLine)
      line_ += c;
    else
      overlong_ = true;
  }
}

void AtModem::onLineDropped() {
  line_.clear();
  overlong_ = false;
}

void AtModem::onLine(PortOutput& out, bool echoNul) {
  // The line is taken and the state cleared before any early return, so a silent or halted modem
  // still discards each line.
  std::string line = std::move(line_);
  bool overlong = overlong_;
  line_.clear();
  overlong_ = false;
  if (line.empty() || faults_.silent || halted_) return;

  std::string echo = echo_ ? line + "\r" + (echoNul ? std::string(1, '\0') : "") : "";
  std::string reply = echo + (overlong ? finalResult("ERROR") : answer(line));
  ++commands_;
  // commands_ counts only nonempty lines actually processed; with halt:3 the third such line is
  // swallowed, and halted_ makes every later line go unanswered.
  if (faults_.haltAtCommand && commands_ == *faults_.haltAtCommand) {
    // Read, never answered: a test kills the phone at a known command.
    halted_ = true;
    std::puts("halted");
    std::fflush(stdout);
    return;
  }
  // vanish:N answers N commands in full; the next command gets the first half of its reply, for
  // example 6 of 12 bytes, then the port hangs up and gone_ makes onBytes ignore everything after.
  if (faults_.vanishAfter && commands_ > *faults_.vanishAfter) {
    // Pulled out half-way through the answer.
    deliver(reply.substr(0, reply.size() / 2), out);
    out.hangUp();
    gone_ = true;
    return;
  }
  deliver(reply, out);
}

std::string AtModem::answer(const std::string& line) {
  // The forced error faults override every command, and +CME ERROR wins over plain ERROR when both
  // are set.
  if (faults_.cmeError) return finalResult("+CME ERROR: " + std::to_string(*faults_.cmeError));
  if (faults_.error) return finalResult("ERROR");
  const std::string command = platform::toUpperAscii(line);
  if (command == "AT") return finalResult("OK");
  if (auto value = identityAnswer(command)) return valueAnswer(*value);
  if (auto setting = settingAnswer(command)) return *setting;
  return finalResult("ERROR");
}

std::optional<std::string> AtModem::identityAnswer(const std::string& command) const {
  if (command == "AT+GMM" || command == "AT+CGMM") return identity_.model;
  if (command == "AT%IMEI" || command == "AT+CGSN" || command == "AT+GSN") return identity_.imei;
  if (command == "AT+CGMI" || command == "AT+GMI") return identity_.manufacturer;
  if (command == "AT+CGMR" || command == "AT+GMR") return identity_.revision;
  if (command == "ATI") return identity_.manufacturer + "\r\n" + identity_.model;
  return std::nullopt;
}

std::optional<std::string> AtModem::settingAnswer(const std::string& command) {
  if (command == "ATZ" || command == "AT&F") {
    echo_ = true;
    errorReports_ = 0;
  } else if (command == "ATE" || command == "ATE0" || command == "ATE1") {
    // Bare ATE counts as ATE0 and turns echo off.
    echo_ = command == "ATE1";
  } else if (command.size() == 9 && command.starts_with("AT+CMEE=") && command[8] >= '0' &&
             command[8] <= '2') {
    // Only one digit from 0 to 2 is taken: AT+CMEE=2 sets 2, while AT+CMEE=3 or AT+CMEE=10 fall
    // through to ERROR.
    errorReports_ = command[8] - '0';
  } else if (command == "AT+CFUN=1") {
    // Full functionality, which the phone always has.
  } else if (command == "AT+CFUN?") {
    return valueAnswer("+CFUN: 1");
  } else if (command == "AT+CMEE?") {
    return valueAnswer("+CMEE: " + std::to_string(errorReports_));
  } else if (command == "AT+CMEE=?") {
    return valueAnswer("+CMEE: (0-2)");
  } else {
    return std::nullopt;
  }
  return finalResult("OK");
}

void AtModem::deliver(const std::string& reply, PortOutput& out) const {
  if (!faults_.pieces) {
    out.send(reply, faults_.slow);
    return;
  }
  // In pieces mode the reply goes out in 5-byte pieces; only the first waits the slow delay and
  // the rest wait 40 ms each, so a 12-byte reply goes as 5, 5 and 2 bytes.
  for (size_t at = 0; at < reply.size(); at += kPieceSize)
    out.send(reply.substr(at, kPieceSize), at == 0 ? faults_.slow : kPiecePause);
}

}  // namespace orin::phone
