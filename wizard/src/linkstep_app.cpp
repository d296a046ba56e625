/*
 * Starts the wizard. A second copy only brings the running window forward. A missing language file
 * stops with a message box, as do missing settings. Then the scan log is reset and the dialog runs
 * modally; every path returns 0.
 */
#include "linkstep_app.h"

#include <filesystem>

#include "linkstep_dlg.h"
#include "orin/common/message_box.h"
#include "orin/common/single_instance.h"
#include "orin/common/win_messages.h"
#include "scan_log.h"

namespace orin::wizard {

int runLinkstep(const QStringList& arguments, const std::string& programDir) {
  common::SingleInstance instance(kWizardMutex);
  if (!instance.isFirst()) {
    common::SingleInstance::bringForward(kWizardTitle);
    return 0;
  }

  const common::LangText lang((std::filesystem::path(programDir) / kLanguageFile).string(),
                              kLanguageSection);
  if (!lang.fileExists()) {
    common::ShowMessage(
        kWizardTitle, "Can not find Linkstep language resource file.\n\nCan not start Linkstep !!",
        common::MB_ICONEXCLAMATION);
    return 0;
  }

  auto settings = readLinkstepSettings();
  // Without settings the wizard exits silently with 0, before the scan log is touched.
  if (!settings) return 0;
  ScanLog::reset();

  // The arguments are joined with no separator, so only a list whose text is all empty keeps the
  // normal mode.
  const bool securityMode = !arguments.join(QString()).isEmpty();
  CLinkstepDlg dialog(lang, *settings, securityMode);
  dialog.exec();
  return 0;
}

}  // namespace orin::wizard
