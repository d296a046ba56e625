/*
 * Builds the modal chooser for one data kind: a list of the given sources, a note shown when there
 * are none, and OK and Cancel. Rows are added in sources_ order, so selected maps the list's
 * current row straight back to its PimSource. OK stays disabled until a row is current.
 */
#include "source_chooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orin::mailbridge {

namespace {

QString title(int kind) {
  switch (kind) {
    case 0: return QObject::tr("Address book for the phone's contacts");
    case 1: return QObject::tr("Calendar for the phone's calendar");
    case 2: return QObject::tr("Task list for the phone's to-do list");
    // Kind 3 and any other kind get the memo title; SetProfile rejects unknown kinds before
    // building the dialog.
    default: return QObject::tr("Memo list for the phone's memos");
  }
}

}  // namespace

SourceChooser::SourceChooser(int kind, std::vector<PimSource> sources, const std::string& chosenUid,
                             QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)) {
  setObjectName("MailbridgeChooser");
  setWindowTitle(title(kind));

  auto* intro = new QLabel(tr("Choose where the phone's entries are synchronised on this computer "
                              "(Evolution, GNOME Contacts and Calendar share these):"),
                           this);
  intro->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setObjectName("sources");
  list_->setAccessibleName(title(kind));
  for (size_t i = 0; i < sources_.size(); ++i) {
    const PimSource& source = sources_[i];
    // A row shows the name, or "name  —  account" when the parent is known; the uid appears only
    // in the tooltip.
    auto* item = new QListWidgetItem(
        source.account.empty()
            ? QString::fromStdString(source.name)
            : QStringLiteral("%1  —  %2")
                  .arg(QString::fromStdString(source.name), QString::fromStdString(source.account)),
        list_);
    item->setToolTip(QString::fromStdString(source.uid));
    // Preselects the stored choice. With no match, no row is current and OK starts disabled.
    if (source.uid == chosenUid) list_->setCurrentRow(static_cast<int>(i));
  }
  auto* empty = new QLabel(tr("Evolution has nothing of this kind yet. Create one in Evolution, "
                              "then choose it here."),
                           this);
  empty->setWordWrap(true);
  empty->setVisible(sources_.empty());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setEnabled(list_->currentRow() >= 0);
  // OK follows the current row, so the OK button accepts only while a row is selected.
  connect(list_, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
  // Double-clicking a row accepts the dialog just as OK does.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(list_, 1);
  layout->addWidget(empty);
  layout->addWidget(buttons);
  resize(480, 360);
}

const PimSource* SourceChooser::selected() const {
  const int row = list_->currentRow();
  // The bounds check also covers -1, the row when nothing is current.
  return row >= 0 && row < static_cast<int>(sources_.size()) ? &sources_[row] : nullptr;
}

}  // namespace orin::mailbridge
