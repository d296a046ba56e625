/*
 * Builds the result viewer: five checkable view buttons in one exclusive group, four selectable
 * label lines, a read-only counter area, and Help and OK. Button 0 calls showSummary, which fills
 * all four lines and hides the counter area. Buttons 1 to 4 call showKind, which fills two lines,
 * hides the other two and shows that kind's counter text. Each click asks log_ again, so the file
 * is reread on every view change.
 */
#include "result_dlg.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "syncora_dlg.h"

namespace orin::syncora {

namespace {

// Joins a language text and a log value as "label : value"; a missing language text leaves only "
// : value".
QString labelled(const SyncLang& lang, StringId label, const std::string& value) {
  return lang.GetLangText(label) + QStringLiteral(" : ") + QString::fromStdString(value);
}

}  // namespace

CResultDlg::CResultDlg(const SyncLang& lang, SyncResultLog log, QWidget* parent)
    : COrinBaseDialog(parent), lang_(lang), log_(std::move(log)) {
  setObjectName("SyncoraResult");
  setWindowTitle(lang_.GetLangText(IDS_SYNC_RESULT));

  auto* views = new QHBoxLayout;
  auto* viewGroup = new QButtonGroup(this);
  const StringId viewNames[] = {IDS_SUMMARY, IDS_CONTACTS, IDS_CALENDAR, IDS_TODO, IDS_MEMO};
  // Button ids 0 to 4 follow viewNames, and the handler below maps id 0 to the summary and ids 1
  // to 4 to DataKind 0 to 3, so the order of viewNames must match DataKind.
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(lang_.GetLangText(viewNames[i]), this);
    button->setObjectName(QStringLiteral("view%1").arg(i));
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setChecked(i == 0);
    viewGroup->addButton(button, i);
    views->addWidget(button);
  }
  views->addStretch(1);
  connect(viewGroup, &QButtonGroup::idClicked, this, [this](int view) {
    if (view == 0) {
      showSummary();
    } else {
      // For example, the Calendar button has id 2 and shows DataKind 1, Calendar.
      showKind(static_cast<DataKind>(view - 1));
    }
  });

  auto* body = new QVBoxLayout;
  body->setSpacing(8);
  // showSummary uses all four labels, while showKind uses only the first two and hides the rest.
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i] = new QLabel(this);
    lines_[i]->setObjectName(QStringLiteral("line%1").arg(i));
    lines_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(lines_[i]);
  }
  counters_ = new QPlainTextEdit(this);
  counters_->setObjectName("counterArea");
  counters_->setReadOnly(true);
  body->addWidget(counters_, 1);
  body->addStretch(0);

  auto* help = new QPushButton(lang_.GetLangText(IDS_HELP), this);
  help->setObjectName("buttonHelp");
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [] { openSyncoraHelp(); });
  ok_ = new QPushButton(lang_.GetLangText(IDS_OK), this);
  ok_->setObjectName("buttonOk");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(help);
  buttons->addWidget(ok_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(14);
  layout->addLayout(views);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  setMinimumSize(560, 420);
  // The summary fills the lines first, to match button 0, which starts checked.
  showSummary();
}

void CResultDlg::showSummary() {
  const SyncSummary summary = log_.summary();
  lines_[0]->setText(labelled(lang_, IDS_MODEL, summary.model));
  lines_[1]->setText(labelled(lang_, IDS_PHONE, summary.phone));
  lines_[2]->setText(labelled(lang_, IDS_LAST_SYNC_TIME, summary.time));
  lines_[3]->setText(labelled(lang_, IDS_RESULT, summary.result));
  for (QLabel* line : lines_) line->show();
  counters_->hide();
}

void CResultDlg::showKind(DataKind kind) {
  const KindResult result = log_.kind(kind);
  lines_[0]->setText(labelled(lang_, IDS_PIM, result.application));
  lines_[1]->setText(labelled(lang_, IDS_DIRECTION, result.direction));
  lines_[2]->hide();
  lines_[3]->hide();
  // counterText_ keeps the text exactly as built, with "\r\n\r\n" after each value; only the copy
  // handed to the area is converted.
  counterText_ = QString::fromStdString(result.counters);
  // The area shows each "\r\n" as one line break.
  counters_->setPlainText(
      QString(counterText_).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  counters_->show();
  counters_->update();
  // Moves focus back to OK after a view button has taken it.
  ok_->setFocus();
}

}  // namespace orin::syncora
