#pragma once
// The programs' UI fonts, chosen by the system's language as on the
// programs' Windows origins: three heights and one face.
#include <QString>
#include <array>

namespace orin::common {

struct UiFonts {
  std::array<int, 3> heights{15, 15, 15};  // pixel heights
  QString face;
};

// Windows language identifier (LCID) of the system's locale, e.g. 1033 for
// English (United States), 1041 for Japanese; 0 when the language is not
// one the programs distinguish.
int systemLanguageId();

// The fonts for a language identifier; messageFace is the system's message
// font face, used for every language except Korean and the unlisted ones.
UiFonts chooseUiFonts(int languageId, const QString& messageFace);

// chooseUiFonts for the running system.
UiFonts systemUiFonts();

}  // namespace orin::common
