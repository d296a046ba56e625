/*
 * Starts the Qt application and hands the wizard its arguments, without the program's own name,
 * and the program's folder.
 */
#include <QApplication>

#include "linkstep_app.h"
#include "orin/platform/library.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return orin::wizard::runLinkstep(arguments, orin::platform::programDir());
}
