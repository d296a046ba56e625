// The connector's entry points. One session at a time, from the host's GUI
// thread: Initialize finds the PIM store, SetProfile asks the user, Terminate
// ends the session.
#include <QApplication>
#include <QMessageBox>
#include <optional>
#include <vector>

#include "Mailbridge.h"
#include "pim_sources.h"
#include "source_chooser.h"

namespace {

using orin::mailbridge::SourceEntry;

// The store's sources found by Initialize; empty outside a session.
std::optional<std::vector<SourceEntry>>& session() {
  static std::optional<std::vector<SourceEntry>> store;
  return store;
}

}  // namespace

extern "C" MAILBRIDGE_API int32_t Initialize(void) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 2;
  session() =
      orin::mailbridge::pimStore(QDBusConnection::sessionBus(), orin::mailbridge::sourceFolder());
  if (session()) return 0;
  QMessageBox box(
      QMessageBox::Information, QObject::tr("Personal information"),
      QObject::tr("No address books or calendars were found on this computer.\n\n"
                  "The phone synchronises with Evolution's data (also used by GNOME Contacts "
                  "and Calendar). Install Evolution and open it once, then try again."),
      QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName("MailbridgeNoStore");
  box.exec();
  return 1;
}

extern "C" MAILBRIDGE_API int32_t SetProfile(const char* profileKey, int32_t kind) {
  if (!orin::mailbridge::kindGroup(kind)) return 1;
  if (!session()) return 2;
  const std::string key = profileKey ? profileKey : "";
  auto store = orin::mailbridge::ChoiceStore::forUser();
  orin::mailbridge::SourceChooser chooser(kind, orin::mailbridge::sourcesOfKind(*session(), kind),
                                          store.chosen(key, kind), QApplication::activeWindow());
  if (chooser.exec() == QDialog::Accepted && chooser.selected())
    store.choose(key, kind, *chooser.selected());
  return 0;
}

extern "C" MAILBRIDGE_API int32_t Terminate(void) {
  session().reset();
  return 0;
}
