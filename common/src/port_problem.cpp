/*
 * Builds the message shown when a serial port cannot be used, from a platform diagnosis. Each
 * reason picks a named text from the caller's lookup, or the built-in English when there is none.
 * The %n placeholders are then filled from the port, the device path, the group or the list of
 * holding processes.
 */
#include "orin/common/port_problem.h"

#include <QStringList>
#include <filesystem>

namespace orin::common {

namespace {

using Reason = platform::PortAccessDiagnosis::Reason;

// An empty TextLookup and an empty answer both give the English text, so a language file without
// the name still shows something.
QString lookup(const TextLookup& text, const char* name, const char* english) {
  const QString found = text ? text(name) : QString();
  return found.isEmpty() ? QString(english) : found;
}

// Holders are listed by file name only: "/usr/bin/term" with pid 812 becomes "term (process 812)".
// An empty path shows "?", and a diagnosis with no holders gives a single "?".
QString holderList(const platform::PortAccessDiagnosis& diagnosis) {
  QStringList names;
  for (const auto& [pid, program] : diagnosis.holders) {
    const std::string name = std::filesystem::path(program).filename().string();
    names << QStringLiteral("%1 (process %2)")
                 .arg(QString::fromStdString(name.empty() ? "?" : name))
                 .arg(pid);
  }
  return names.isEmpty() ? QStringLiteral("?") : names.join(QStringLiteral(", "));
}

}  // namespace

QString describePortProblem(const QString& port, const platform::PortAccessDiagnosis& diagnosis,
                            const TextLookup& text) {
  const QString device = QString::fromStdString(diagnosis.devicePath);
  switch (diagnosis.reason) {
    // arg() fills %1, %2 and %3 in order, and both %3s get the group, so a translated
    // IDS_PORT_DENIED must keep these three markers.
    case Reason::NotPermitted:
      return lookup(
                 text, "IDS_PORT_DENIED",
                 "%1 could not be opened: you are not allowed to use %2. Only members of the group "
                 "\"%3\" may. Add yourself with:\n    sudo usermod -aG %3 $USER\nthen log out and "
                 "log in again (the new group counts from the next login) and search again.")
          .arg(port, device, QString::fromStdString(diagnosis.group));
    case Reason::HeldByModemManager:
      return lookup(
                 text, "IDS_PORT_MODEMMANAGER",
                 "%1 is held by ModemManager, the desktop's mobile broadband service, which opens "
                 "new phones' ports by itself. To keep it away from the phone, install the rule "
                 "that comes with the suite (85-orin-phone.rules):\n    sudo cp "
                 "85-orin-phone.rules /etc/udev/rules.d/ && sudo udevadm control --reload\nthen "
                 "unplug and plug in the phone. (Or stop the service: sudo systemctl stop "
                 "ModemManager.)")
          .arg(port);
    // Missing, HeldByProcesses and Unknown all leave the switch and get the
    // held-by-another-program text below.
    case Reason::Missing:
    case Reason::HeldByProcesses:
    case Reason::Unknown: break;
  }
  return lookup(text, "IDS_PORT_HELD",
                "%1 could not be checked because another program is using it: %2. Close that "
                "program and search again.")
      .arg(port, holderList(diagnosis));
}

}  // namespace orin::common
