#pragma once
// The AT protocol layer: collects the bytes a phone sends after a command
// and decides when the answer is complete and what it means. Pure code with
// no port access, so captured answers can be fed to it directly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orin::connlib {

// Result of sending one command.
enum class AtResult : int {
  Ok = 0,           // final "OK" (or written without awaiting an answer)
  Prompt = 1,       // the answer ends with the prompt ">"
  NotOpen = 2,      // the port is not open
  WriteFailed = 3,  // writing the command failed
  ReadFailed = 4,   // reading failed, or the answer outgrew kMaxAnswer
  Error = 5,        // "ERROR"
  CmeError = 6,     // "+CME ERROR"
  CmsError = 7,     // "+CMS ERROR"
  ExtError = 8,     // "+EXT ERROR"
  Silence = 9,      // the line stayed silent past the silence limit
};

// Collects the answer to one command, piece by piece.
class AnswerCollector {
 public:
  // No answer to the probes and queries comes near this; a phone that sends
  // more is flooding the line.
  static constexpr size_t kMaxAnswer = 32000;

  explicit AnswerCollector(std::string command) : command_(std::move(command)) {}

  // Adds the bytes of one read. Returns the result once the answer is
  // complete (a final result, an error, or too much data), nullopt while
  // more is to come.
  std::optional<AtResult> add(std::string_view bytes);

  // The collected answer, trailing CR and LF removed; after a final "OK"
  // without the command's echo in front.
  const std::string& answer() const { return answer_; }
  // The number of the last error answer ("+CME ERROR: 23" gives 23).
  uint32_t errorNumber() const { return errorNumber_; }

 private:
  std::string command_;
  std::string answer_;
  uint32_t errorNumber_ = 0;
};

// The number after the first ':' of an error answer; 0 when there is none.
uint32_t parseErrorNumber(std::string_view answer);

// True when the text (trailing CR and LF removed) ends with a final "OK"
// standing on its own line.
bool endsWithFinalOk(std::string_view text);

// Turns the response of a successful command into its plain value: upper
// case, without the final "OK", the command's echo, line ends, zero bytes
// and (for `stripFraming`) the STX/ETX bytes some phones put around a value.
// nullopt when the response does not end with a final "OK".
std::optional<std::string> cleanAnswer(std::string_view response, std::string_view echo,
                                       bool stripFraming);

}  // namespace orin::connlib
