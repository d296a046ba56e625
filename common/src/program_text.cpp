/*
 * Keeps the program's language file in one global, and uses it to load named texts and to caption
 * message boxes with IDS_APP_TITLE.
 */
#include "orin/common/program_text.h"

#include "orin/common/message_box.h"

namespace orin::common {

namespace {
LangText g_programLanguage{"", ""};
}  // namespace

void setProgramLanguage(const LangText& lang) { g_programLanguage = lang; }

const LangText& programLanguage() { return g_programLanguage; }

QString LoadLangString(std::string_view name) {
  // Until setProgramLanguage gives a path, every text comes back empty and no file is read.
  if (g_programLanguage.filePath().empty()) return {};
  return g_programLanguage.text(name);
}

int ShowMessage(const QString& text, unsigned style, QWidget* owner) {
  return ShowMessage(LoadLangString("IDS_APP_TITLE"), text, style, owner);
}

}  // namespace orin::common
