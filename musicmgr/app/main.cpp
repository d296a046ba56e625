/*
 * Sets up the Qt application and its names, then runs the music manager on the arguments after the
 * program name.
 */
#include <QApplication>

#include "app/vibo_app.h"
#include "orin/platform/library.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vibo");
  QApplication::setDesktopFileName("orin-vibo");
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return orin::musicmgr::runVibo(arguments, orin::platform::programDir());
}
