/*
 * Chooses the UI font pixel heights and face from the system locale. The locale is first mapped to
 * a numeric language identifier, and the identifier then picks one of four set-ups.
 * COrinBaseDialog takes the result through systemUiFonts.
 */
#include "orin/common/ui_fonts.h"

#include <QFontDatabase>
#include <QLocale>
#include <algorithm>
#include <initializer_list>

namespace orin::common {

namespace {

// One locale-to-identifier row; a row with AnyTerritory matches the language in any territory.
struct LocaleId {
  QLocale::Language language;
  QLocale::Territory territory;  // AnyTerritory: the language's default
  int id;
};

// The languages whose identifiers decide the font set-up.
constexpr LocaleId kLocaleIds[] = {
    {QLocale::Japanese, QLocale::AnyTerritory, 1041},
    {QLocale::Russian, QLocale::AnyTerritory, 1049},
    {QLocale::Chinese, QLocale::Taiwan, 1028},
    {QLocale::Chinese, QLocale::HongKong, 3076},
    {QLocale::Chinese, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::AnyTerritory, 2052},
    {QLocale::Spanish, QLocale::Mexico, 2058},
    {QLocale::Spanish, QLocale::AnyTerritory, 3082},
    {QLocale::German, QLocale::Switzerland, 2055},
    {QLocale::German, QLocale::Austria, 3079},
    {QLocale::German, QLocale::AnyTerritory, 1031},
    {QLocale::English, QLocale::UnitedKingdom, 2057},
    {QLocale::English, QLocale::Australia, 3081},
    {QLocale::English, QLocale::Canada, 4105},
    {QLocale::English, QLocale::AnyTerritory, 1033},
    {QLocale::French, QLocale::Canada, 3084},
    {QLocale::French, QLocale::AnyTerritory, 1036},
    {QLocale::Korean, QLocale::AnyTerritory, 1042},
};

bool isIn(int id, std::initializer_list<int> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every Spanish identifier: primary language 0x0A.
bool isSpanish(int id) { return (id & 0x3FF) == 0x0A; }

}  // namespace

int systemLanguageId() {
  const QLocale locale = QLocale::system();
  // The first match wins, so a language's territory rows must come before its AnyTerritory row.
  // Chinese in Taiwan gives 1028, Chinese anywhere else 2052.
  for (const LocaleId& entry : kLocaleIds) {
    if (entry.language != locale.language()) continue;
    if (entry.territory == QLocale::AnyTerritory || entry.territory == locale.territory())
      return entry.id;
  }
  // 0 for any language not listed; chooseUiFonts then gives 15 px and Arial.
  return 0;
}

UiFonts chooseUiFonts(int id, const QString& messageFace) {
  // There are three heights, of which heights[2] is the body text size; these languages keep the
  // message face.
  if (isIn(id, {1041, 1049, 1028, 3076, 4100}) || isSpanish(id)) return {{12, 13, 13}, messageFace};
  if (id == 2052) return {{13, 13, 13}, messageFace};
  // The list also accepts identifiers that systemLanguageId never returns, such as 4103.
  if (isIn(id, {1031, 2055, 3079, 4103, 5127, 1033, 2057, 4105, 5129, 6153, 7177, 8201, 9225, 10249,
                11273, 1036, 2060, 4108, 5132}))
    return {{15, 15, 15}, messageFace};
  // Anything else, including 0 and Korean (1042), gets 15 px and Arial in place of the system
  // face.
  return {{15, 15, 15}, QStringLiteral("Arial")};
}

UiFonts systemUiFonts() {
  // The message face is the system's general font family.
  return chooseUiFonts(systemLanguageId(),
                       QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

}  // namespace orin::common
