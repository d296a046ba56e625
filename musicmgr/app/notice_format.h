#pragma once
// Formats the text of a notice request: a language text with printf-style
// conversions filled from the values the notice's kind picks. Each
// conversion is checked against the value it receives, so a text that does
// not match its values never reads memory it was not given: a text value
// given to a number conversion (or the other way round) is printed as text,
// and a conversion without a value is left as it stands.
#include <QString>
#include <string>
#include <variant>
#include <vector>

#include "Ferrylink.h"

namespace orin::musicmgr {

using NoticeValue = std::variant<long long, double, std::string>;

// The values a notice's kind picks, in order (value1, value2, number);
// value fields that point at the record's own texts are texts.
std::vector<NoticeValue> noticeValues(const FeryNotice& notice);

// The format filled with the values, conversion by conversion.
QString formatNotice(const QString& format, const std::vector<NoticeValue>& values);

}  // namespace orin::musicmgr
