/*
 * Runs the main settings window. The constructor lays out one row per data kind (check box,
 * application line, direction line), loads CHECK into the boxes and DATA into the lines, and
 * registers the window. OK stores the boxes as CHECK in done. Advanced opens a dialog on a fresh
 * read of DATA and, when that dialog is accepted, refreshes the lines and writes DATA. Log View
 * opens the result viewer on the phone's SyncResult.log, and the properties of a kind go to the
 * connector.
 */
#include "syncora_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "advanced_dlg.h"
#include "connector.h"
#include "link_core.h"
#include "orin/common/html_help.h"
#include "orin/common/message_box.h"
#include "orin/common/registry_key.h"
#include "orin/common/win_messages.h"
#include "orin/platform/version.h"
#include "result_dlg.h"
#include "syncora_app.h"

namespace orin::syncora {

namespace {

constexpr StringId kKindNames[] = {IDS_CONTACTS, IDS_CALENDAR, IDS_TODO, IDS_MEMO};
constexpr const char* kKindObjects[] = {"Contacts", "Calendar", "Todo", "Memo"};

QString labelled(const SyncLang& lang, StringId label, const QString& value) {
  return lang.GetLangText(label) + QStringLiteral(" : ") + value;
}

}  // namespace

// Digit 0 names the first application and digit 1 the second, whose text differs on version 6.0.
// Any other digit, kNoDigit included, gives an empty name, so the line reads "label : ".
QString applicationName(const SyncLang& lang, int application, bool version6) {
  if (application == kOutlook) return lang.GetLangText(IDS_OUTLOOK);
  if (application == kOutlookExpress)
    return lang.GetLangText(version6 ? IDS_OUTLOOK_EXPRESS_VISTA : IDS_OUTLOOK_EXPRESS);
  return {};
}

// Digits 0, 1 and 2 name both ways, PC to phone and phone to PC; any other digit gives an empty
// name.
QString directionName(const SyncLang& lang, int direction) {
  switch (direction) {
    case kBothWays: return lang.GetLangText(IDS_SYNCHRONIZE);
    case kPcToPhone: return lang.GetLangText(IDS_PC2PH);
    case kPhoneToPc: return lang.GetLangText(IDS_PH2PC);
    default: return {};
  }
}

// True only when the version call succeeds and reports exactly 6.0, so 6.1 gives false.
bool isVersion6() {
  platform::OsVersionInfo version{};
  return platform::GetVersionEx(version) && version.majorVersion == 6 && version.minorVersion == 0;
}

// The help folder comes from the suite's machine key, and a missing HelpPath value reads as an
// empty path.
void openSyncoraHelp() {
  const std::string helpPath =
      common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteKey).readText("HelpPath");
  common::openHelpTopic(helpPath, "::/3_1.htm");
}

CSyncoraDlg::CSyncoraDlg(const SyncLang& lang, std::string profileKey, std::string programDir,
                         QWidget* parent)
    : COrinBaseDialog(parent),
      lang_(lang),
      profileKey_(std::move(profileKey)),
      programDir_(std::move(programDir)) {
  setObjectName("SyncoraMain");
  setWindowTitle(lang_.GetLangText(IDS_APP_SYNCORA));
  setBannerHeight(64);
  setBanner(lang_.GetLangText(IDS_APP_SYNCORA), lang_.GetLangText(IDS_SYNC_ITEMS));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(10);
  for (int kind = 0; kind < 4; ++kind) {
    checks_[kind] = new QCheckBox(lang_.GetLangText(kKindNames[kind]), this);
    checks_[kind]->setObjectName(QStringLiteral("check%1").arg(kKindObjects[kind]));
    checks_[kind]->setFont(boldFont());
    pimLines_[kind] = new QLabel(this);
    pimLines_[kind]->setObjectName(QStringLiteral("pim%1").arg(kKindObjects[kind]));
    directionLines_[kind] = new QLabel(this);
    directionLines_[kind]->setObjectName(QStringLiteral("direction%1").arg(kKindObjects[kind]));
    grid->addWidget(checks_[kind], kind, 0);
    grid->addWidget(pimLines_[kind], kind, 1);
    grid->addWidget(directionLines_[kind], kind, 2);
  }
  grid->setColumnStretch(2, 1);

  // No button is auto-default, so only OK, made default below, answers Enter.
  auto button = [this](StringId text, const char* name) {
    auto* b = new QPushButton(lang_.GetLangText(text), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* advanced = button(IDS_ADVANCED_SETTING, "buttonAdvanced");
  QPushButton* logView = button(IDS_LOG_VIEW, "buttonLogView");
  QPushButton* help = button(IDS_HELP, "buttonHelp");
  QPushButton* ok = button(IDS_OK, "buttonOk");
  QPushButton* cancel = button(IDS_CANCEL, "buttonCancel");
  ok->setDefault(true);
  connect(advanced, &QPushButton::clicked, this, &CSyncoraDlg::openAdvanced);
  connect(logView, &QPushButton::clicked, this, &CSyncoraDlg::openLogView);
  connect(help, &QPushButton::clicked, this, [] { openSyncoraHelp(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(advanced);
  buttons->addWidget(logView);
  buttons->addStretch(1);
  buttons->addWidget(help);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  // The top margin clears the banner: 64 + 16 gives 80 pixels.
  layout->setContentsMargins(20, bannerHeight() + 16, 20, 16);
  layout->setSpacing(18);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // The boxes and lines show what is stored when the window opens; a short CHECK leaves the
  // missing kinds unchecked.
  const auto checks = checksFromValue(readCheck(profileKey_));
  for (int kind = 0; kind < 4; ++kind) checks_[kind]->setChecked(checks[kind]);
  fillSummary(SyncOptions::fromData(readData(profileKey_)));
  registerWindow(windowTitle().toStdString(), kSyncoraClass);
  setMinimumWidth(560);
}

void CSyncoraDlg::fillSummary(const SyncOptions& options) {
  // The version is asked once per fill rather than once per kind.
  const bool version6 = isVersion6();
  for (int kind = 0; kind < 4; ++kind) {
    const auto dataKind = static_cast<DataKind>(kind);
    pimLines_[kind]->setText(labelled(
        lang_, IDS_PIM, applicationName(lang_, options[applicationOption(dataKind)], version6)));
    directionLines_[kind]->setText(
        labelled(lang_, IDS_DIRECTION, directionName(lang_, options[directionOption(dataKind)])));
  }
}

// Only an accepted close writes CHECK, so Cancel and closing leave the file unchanged. Every way
// out still reaches notifyLauncherClosed.
void CSyncoraDlg::done(int result) {
  if (result == QDialog::Accepted) {
    std::array<bool, 4> checks{};
    for (int kind = 0; kind < 4; ++kind) checks[kind] = checks_[kind]->isChecked();
    writeCheck(profileKey_, checkValue(checks));
  }
  notifyLauncherClosed();
  COrinBaseDialog::done(result);
}

void CSyncoraDlg::openProperties(DataKind kind) {
  // Any result other than -1 counts as success and shows nothing.
  if (callConnector(programDir_, profileKey_, kind) != -1) return;
  QString text = lang_.GetLangText(IDS_ERROR_LOAD_FILE);
  // The text's one "%s" names the file; nothing else in it is a format.
  const int at = text.indexOf(QLatin1String("%s"));
  // Only the first "%s" is replaced; a text without one is shown as it is.
  if (at >= 0) text.replace(at, 2, QStringLiteral("Mailbridge.dll"));
  common::ShowMessage(lang_.GetLangText(IDS_APP_SYNCORA), text, common::MB_ICONEXCLAMATION, this);
}

void CSyncoraDlg::openAdvanced() {
  // The Advanced dialog starts from DATA as it is stored now, not from the lines on screen, and it
  // reaches the connector through openProperties.
  CAdvancedDlg advanced(
      lang_, SyncOptions::fromData(readData(profileKey_)),
      [this](DataKind kind) { openProperties(kind); }, this);
  if (advanced.exec() != QDialog::Accepted) return;
  // The lines are refreshed from the dialog's options before DATA is written; a cancelled dialog
  // changes neither.
  fillSummary(advanced.options());
  writeData(profileKey_, advanced.options().toData());
}

void CSyncoraDlg::openLogView() {
  // syncResultPath also creates the settings folder when it is missing.
  CResultDlg result(lang_, SyncResultLog(syncResultPath(profileKey_)), this);
  result.exec();
}

}  // namespace orin::syncora
