/*
 * Decides when a phone's answer to an AT command is complete and what it means, and reduces a
 * successful answer to its bare value. AnswerCollector::add appends each read and tests the whole
 * text so far, in order, for a final OK, a trailing prompt and then the error forms.
 * endsWithFinalOk and parseErrorNumber serve it, and cleanAnswer works on the response kept after
 * an OK.
 */
#include "orin/connlib/at_protocol.h"

#include <cctype>
#include <limits>

#include "orin/platform/ascii_case.h"
#include "text_util.h"

namespace orin::connlib {

using detail::trimTrailingLineEnds;
using platform::toUpperAscii;

namespace {

bool contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// The error answers, most specific first: "+CME ERROR" also contains "ERROR".
struct ErrorForm {
  std::string_view text;
  AtResult result;
};
constexpr ErrorForm kErrorForms[] = {
    {"+CME ERROR", AtResult::CmeError},
    {"+CMS ERROR", AtResult::CmsError},
    {"+EXT ERROR", AtResult::ExtError},
    {"ERROR", AtResult::Error},
};

}  // namespace

bool endsWithFinalOk(std::string_view text) {
  text = trimTrailingLineEnds(text);
  // Fewer than two characters cannot hold "OK"; a lone "K", for example, gives false.
  if (text.size() < 2) return false;
  std::string_view tail = text.substr(text.size() - 2);
  if (toUpperAscii(tail) != "OK") return false;
  // "OK" at the end of a longer word ("NOTEBOOK") is not a final result.
  if (text.size() == 2) return true;
  char before = text[text.size() - 3];
  return before == '\r' || before == '\n';
}

std::optional<AtResult> AnswerCollector::add(std::string_view bytes) {
  // The limit counts the whole answer so far, and bytes that would pass it are not appended.
  if (answer_.size() + bytes.size() > kMaxAnswer) return AtResult::ReadFailed;
  answer_.append(bytes);
  const std::string upper = toUpperAscii(trimTrailingLineEnds(answer_));
  if (endsWithFinalOk(upper)) {
    answer_.resize(trimTrailingLineEnds(answer_).size());
    // The echo is removed only when it stands at the very start and matches exactly, case
    // included; for example "AT+GMM\r" in front of the model.
    if (answer_.starts_with(command_)) answer_.erase(0, command_.size());
    return AtResult::Ok;
  }
  if (upper.ends_with('>')) return AtResult::Prompt;
  for (const ErrorForm& form : kErrorForms) {
    if (contains(upper, form.text)) {
      // The number is parsed from the whole upper-cased answer, so the first colon anywhere in it
      // is the one used.
      errorNumber_ = parseErrorNumber(upper);
      return form.result;
    }
  }
  return std::nullopt;
}

uint32_t parseErrorNumber(std::string_view answer) {
  size_t colon = answer.find(':');
  if (colon == std::string_view::npos) return 0;
  std::string_view rest = answer.substr(colon + 1);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
    rest.remove_prefix(1);
  // Digits end at a second colon or at the first non-digit. "+CME ERROR: 23" gives 23, and a
  // number above 4294967295 gives 0.
  rest = rest.substr(0, rest.find(':'));
  uint64_t number = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<uint64_t>(c - '0');
    if (number > std::numeric_limits<uint32_t>::max()) return 0;
  }
  return static_cast<uint32_t>(number);
}

std::optional<std::string> cleanAnswer(std::string_view response, std::string_view echo,
                                       bool stripFraming) {
  std::string value = toUpperAscii(trimTrailingLineEnds(response));
  if (!endsWithFinalOk(value)) return std::nullopt;
  // The value was upper-cased above, so the echo is upper-cased too before every copy of it is
  // erased.
  value.resize(value.size() - 2);  // the final "OK"
  detail::eraseAll(value, toUpperAscii(echo));
  // A phone that echoes the command's terminating zero byte must not put
  // it into the value.
  detail::eraseChars(value, std::string_view("\r\n\0", 3));
  if (stripFraming) detail::eraseChars(value, "\x02\x03");
  return value;
}

}  // namespace orin::connlib
