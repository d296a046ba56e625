/*
 * Builds the Qt application, drops the program name from the arguments and returns runSyncora's
 * result as the exit code.
 */
#include <QApplication>

#include "orin/platform/library.h"
#include "syncora_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return orin::syncora::runSyncora(arguments, orin::platform::programDir());
}
