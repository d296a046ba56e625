/*
 * Turns a notice record into typed values and fills a printf-style format with them. noticeValues
 * picks value1, value2 and the number by the notice's kind. formatNotice walks the format and
 * parses each conversion's flags, width and precision itself. It then hands one conversion at a
 * time to printConversion, which calls snprintf only when the conversion letter matches the
 * value's type.
 */
#include "notice_format.h"

#include <QByteArray>
#include <cstdio>

namespace orin::musicmgr {

namespace {

// A value field counts as text only when its address equals text1 or text2. Any other value, zero
// included, is kept as a signed number.
NoticeValue fieldValue(const FeryNotice& notice, intptr_t value) {
  const auto* text = reinterpret_cast<const char*>(value);
  // Only the record's own text buffers are read, and never past their end.
  for (const char* buffer : {notice.text1, notice.text2}) {
    if (text == buffer) return std::string(buffer, strnlen(buffer, FERY_TEXT_MAX));
  }
  return static_cast<long long>(value);
}

std::string valueAsText(const NoticeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<double>(&value))
    return QByteArray::number(*number).toStdString();
  return std::to_string(std::get<long long>(value));
}

// printf of one conversion whose type has been checked against the value.
std::string printConversion(const std::string& spec, char conversion, const NoticeValue& value) {
  // snprintf cuts anything longer than 511 characters, so one conversion never writes past the
  // buffer.
  char buffer[512];
  const bool integer = std::string_view("diouxXc").find(conversion) != std::string_view::npos;
  const bool floating = std::string_view("feEgGaA").find(conversion) != std::string_view::npos;
  // spec ends before the conversion letter; the letter is appended here.
  if (conversion == 's' && std::holds_alternative<std::string>(value)) {
    std::snprintf(buffer, sizeof buffer, (spec + "s").c_str(),
                  std::get<std::string>(value).c_str());
  } else if (integer && std::holds_alternative<long long>(value) && conversion != 'c') {
    std::snprintf(buffer, sizeof buffer, (spec + "ll" + conversion).c_str(),
                  std::get<long long>(value));
  } else if (floating && std::holds_alternative<double>(value)) {
    std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), std::get<double>(value));
  } else {
    return valueAsText(value);
  }
  return buffer;
}

}  // namespace

// Example: FERY_NOTICE_V1_NUMBER gives {v1, number}. The number is always passed as a double, so
// it prints only through f, e, g or a conversions. An unknown kind gives no values, so every
// conversion stays as written.
std::vector<NoticeValue> noticeValues(const FeryNotice& notice) {
  const NoticeValue v1 = fieldValue(notice, notice.value1);
  const NoticeValue v2 = fieldValue(notice, notice.value2);
  const NoticeValue number = static_cast<double>(notice.number);
  switch (notice.kind) {
    case FERY_NOTICE_VALUE1: return {v1};
    case FERY_NOTICE_VALUE2: return {v2};
    case FERY_NOTICE_NUMBER: return {number};
    case FERY_NOTICE_V1_V2: return {v1, v2};
    case FERY_NOTICE_V1_NUMBER: return {v1, number};
    case FERY_NOTICE_V2_NUMBER: return {v2, number};
    case FERY_NOTICE_ALL: return {v1, v2, number};
    default: return {};
  }
}

QString formatNotice(const QString& format, const std::vector<NoticeValue>& values) {
  const std::string text = format.toStdString();
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion; '*' widths are not
    // taken from the values.
    size_t j = i + 1;
    std::string spec = "%";
    while (j < text.size() && std::string_view("-+ #0").find(text[j]) != std::string_view::npos)
      spec += text[j++];
    // Digits stop once spec reaches 8 characters. "%123456789d" builds "%1234567"; the '8' is no
    // conversion letter, so "%12345678" is copied raw and "9d" follows as plain text.
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && spec.size() < 8)
      spec += text[j++];
    if (j < text.size() && text[j] == '.') {
      spec += text[j++];
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) &&
             spec.size() < 12)
        spec += text[j++];
    }
    // Length modifiers are dropped; the value's own type decides the length handed to snprintf.
    while (j < text.size() && std::string_view("hlLqjzt").find(text[j]) != std::string_view::npos)
      ++j;
    // If the format ends inside a spec, no value is left, or the letter is unknown, the spec is
    // copied raw. Scanning resumes after it, so "%5k" stays "%5k".
    if (j >= text.size() || next >= values.size() ||
        std::string_view("diouxXcsfeEgGaA").find(text[j]) == std::string_view::npos) {
      out.append(text, i, (j < text.size() ? j + 1 : j) - i);
      i = j < text.size() ? j : text.size();
      continue;
    }
    // next advances only when a conversion uses a value, so the values are taken in order, one per
    // conversion.
    out += printConversion(spec, text[j], values[next++]);
    i = j;
  }
  return QString::fromStdString(out);
}

}  // namespace orin::musicmgr
