/*
 * Runs the launcher once per session. A second start brings the running window forward. The first
 * builds the main dialog from files beside the program, shows it unless started for the tray, and
 * runs the event loop until the dialog's ended signal quits it.
 */
#include "hubmate_app.h"

#include <QApplication>
#include <filesystem>

#include "hubmate_dlg.h"
#include "orin/common/single_instance.h"

namespace orin::launcher {

bool isTrayCommandLine(const QStringList& arguments) {
  // The arguments, joined by spaces, must equal "/tray" exactly; "/TRAY" or "/tray /x" starts
  // windowed.
  return arguments.join(QLatin1Char(' ')) == QLatin1String("/tray");
}

int runHubmate(const QStringList& arguments, const std::string& programDir) {
  common::SingleInstance instance(kLauncherMutex);
  if (!instance.isFirst()) {
    common::SingleInstance::bringForward(kLauncherTitle);
    return 0;
  }
  // The launcher works from its own folder (the suite's base folder),
  // however it was started.
  std::error_code ignored;
  std::filesystem::current_path(programDir, ignored);

  // A tray start has no visible window, so quitting is left to the ended signal.
  QApplication::setQuitOnLastWindowClosed(false);
  const bool trayMode = isTrayCommandLine(arguments);
  CHubmateDlg dialog(trayMode, (std::filesystem::path(programDir) / "config.ini").string(),
                     (std::filesystem::path(programDir) / "locale").string());
  QObject::connect(&dialog, &CHubmateDlg::ended, qApp, &QCoreApplication::quit);
  if (!dialog.OnInitDialog()) return 1;
  if (!trayMode) dialog.show();
  return QApplication::exec();
}

}  // namespace orin::launcher
