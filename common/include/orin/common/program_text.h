#pragma once
// The program's own language file, set once at start: LoadLangString looks a
// text up by its IDS_ name in it, and ShowMessage shows a box captioned with
// the program's title text (IDS_APP_TITLE).
#include <QString>
#include <string_view>

#include "orin/common/lang_text.h"

class QWidget;

namespace orin::common {

// Makes lang the file LoadLangString reads from (the program keeps it for
// the whole run; tests set their own).
void setProgramLanguage(const LangText& lang);
const LangText& programLanguage();

// The language text of the name; empty when the name, the file or the
// program's language is missing.
QString LoadLangString(std::string_view name);

// ShowMessage with the caption LoadLangString("IDS_APP_TITLE"); -1 while
// another box is open.
int ShowMessage(const QString& text, unsigned style, QWidget* owner = nullptr);

}  // namespace orin::common
