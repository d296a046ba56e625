/*
 * Starts the Qt application under its name and desktop file name, then passes the arguments
 * (without the program path) and the program folder to runHubmate.
 */
#include <QApplication>

#include "hubmate_app.h"
#include "orin/platform/library.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Hubmate");
  QApplication::setDesktopFileName("orin-hubmate");
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return orin::launcher::runHubmate(arguments, orin::platform::programDir());
}
