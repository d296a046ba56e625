/*
 * Runs the program only as the first instance and only when it is given the SC argument. It then
 * reads the phone's profile key, writes any missing defaults, and shows the main window modally.
 */
#include "syncora_app.h"

#include <filesystem>

#include "link_core.h"
#include "orin/common/single_instance.h"
#include "sync_settings.h"
#include "syncora_dlg.h"

namespace orin::syncora {

bool isSyncoraArgument(const QStringList& arguments) {
  if (arguments.isEmpty()) return false;
  QString argument = arguments.first();
  // Every '-' is removed, so "-sc", "--SC" and "s-c" all match.
  argument.remove(QLatin1Char('-'));
  return argument.compare(QLatin1String("SC"), Qt::CaseInsensitive) == 0;
}

int runSyncora(const QStringList& arguments, const std::string& programDir) {
  common::SingleInstance instance(kSyncoraMutex);
  // A later instance and a call without the argument both return 0 before any settings are
  // touched.
  if (!instance.isFirst()) return 0;
  if (!isSyncoraArgument(arguments)) return 0;

  const std::string profileKey = readProfileKey();
  writeDefaults(profileKey);
  const SyncLang lang((std::filesystem::path(programDir) / kLanguageFile).string());
  CSyncoraDlg dialog(lang, profileKey, programDir);
  dialog.exec();
  return 0;
}

}  // namespace orin::syncora
