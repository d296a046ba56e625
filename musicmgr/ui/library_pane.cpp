/*
 * Builds the left pane over a CLibraryList model and keeps the view's current row and the list's
 * selection in step both ways. A user move in the view asks the list to change item and then shows
 * whatever index the list reports, so the two cannot drift apart. Moves made on the list side
 * arrive through selectionMoved. m_syncing marks the pane's own updates so they do not loop back
 * into onCurrentChanged. The phone box below shows the connection and two memory gauges through
 * showPhone and setMemory.
 */
#include "library_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "orin/common/program_text.h"

namespace orin::musicmgr {

namespace {

using common::LoadLangString;

// In-place editing with a line limited to a sensible name length.
class NameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Names typed in place are capped at 255 characters.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(255);
    return editor;
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least the font height plus 12 pixels; a 16-pixel font gives 28-pixel rows.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 12));
    return size;
  }
};

// Divides by 1024*1024 and keeps one decimal; 5242880 bytes shows "5.0 MB".
QString sizeText(qint64 bytes) {
  return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + " MB";
}

}  // namespace

LibraryPane::LibraryPane(CLibraryList& list, QWidget* parent) : QWidget(parent), m_list(list) {
  setObjectName("LibraryPane");
  m_view = new LibraryView(this);
  m_view->setObjectName("LibraryList");
  m_view->setAccessibleName(LoadLangString("IDS_LIB_MAIN"));
  m_view->setModel(&m_list);
  m_view->setItemDelegate(new NameDelegate(m_view));
  m_view->setIconSize({24, 16});
  // In-place editing starts only from the edit key or editRow, never from clicks.
  m_view->setEditTriggers(QAbstractItemView::EditKeyPressed);
  m_view->setContextMenuPolicy(Qt::CustomContextMenu);
  m_view->setUniformItemSizes(true);
  m_view->setTextElideMode(Qt::ElideRight);
  m_phoneBox = new PhoneBox(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(m_view, 1);
  layout->addWidget(m_phoneBox);

  // Connected after setModel, because the view's selection model belongs to the model just set.
  connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { onCurrentChanged(current); });
  connect(&m_list, &CLibraryList::selectionMoved, this, [this](int row) { followSelection(row); });
  connect(m_view, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { emit contextMenuAt(m_view->viewport()->mapToGlobal(at)); });
  // Shows the list's starting selection without running onCurrentChanged.
  followSelection(m_list.selectedIndex());
}

void LibraryPane::onCurrentChanged(const QModelIndex& current) {
  // Skips changes made by followSelection and moves to the row already selected, so the list hears
  // only real user moves.
  if (m_syncing || !current.isValid() || current.row() == m_list.selectedIndex()) return;
  m_list.OnItemChanging(current.row());
  // The row the list ends on is shown, even when it differs from the clicked row.
  followSelection(m_list.selectedIndex());
}

void LibraryPane::followSelection(int row) {
  m_syncing = true;
  // A negative row means nothing is selected.
  if (row >= 0)
    m_view->setCurrentIndex(m_list.index(row));
  else
    m_view->clearSelection();
  m_syncing = false;
}

void LibraryPane::editRow(int row) {
  if (row < 0) return;
  // Focus comes first so the editor opens in the active view.
  m_view->setFocus();
  m_view->edit(m_list.index(row));
}

bool LibraryPane::isEditing() const { return m_view->isEditing(); }

PhoneBox::PhoneBox(QWidget* parent) : QWidget(parent) {
  setObjectName("PhoneBox");
  setAttribute(Qt::WA_StyledBackground);
  m_title = new QLabel(this);
  m_title->setObjectName("PhoneTitle");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(6);
  layout->addWidget(m_title);
  // Index 0 is internal memory and 1 is external; setMemory uses the same order.
  const char* names[2] = {"IDS_LIB_INTERNAL", "IDS_LIB_EXTERNAL"};
  for (int i = 0; i < 2; ++i) {
    m_gaugeTexts[i] = new QLabel(this);
    m_gaugeTexts[i]->setObjectName("GaugeText");
    m_gauges[i] = new QProgressBar(this);
    m_gauges[i]->setTextVisible(false);
    m_gauges[i]->setFixedHeight(6);
    m_gauges[i]->setAccessibleName(LoadLangString(names[i]));
    layout->addWidget(m_gaugeTexts[i]);
    layout->addWidget(m_gauges[i]);
  }
  m_connect = new QPushButton(LoadLangString("IDS_MENU_TRANS_CONNECT"), this);
  m_connect->setObjectName("ConnectButton");
  m_toPhone = new QPushButton(LoadLangString("IDS_MENU_CAT_TO_PHONE"), this);
  m_toPc = new QPushButton(LoadLangString("IDS_MENU_CAT_TO_PC"), this);
  m_toPhone->setObjectName("ToPhoneButton");
  m_toPc->setObjectName("ToPcButton");
  layout->addWidget(m_connect);
  auto* transfer = new QHBoxLayout;
  transfer->setSpacing(6);
  transfer->addWidget(m_toPhone);
  transfer->addWidget(m_toPc);
  layout->addLayout(transfer);
  // Starts in the disconnected look: the title says disconnected, the gauges are hidden and the
  // transfer buttons are disabled.
  showPhone({});
}

void PhoneBox::showPhone(const PhoneState& phone) {
  m_title->setText(
      LoadLangString("IDS_LIB_PHONE") + "  [" +
      (phone.connected ? phone.modelName : LoadLangString("IDS_CONNECTSTATUS_DISCONNECTED")) + "]");
  for (int i = 0; i < 2; ++i) {
    // The internal gauge shows whenever the phone is connected; the external one shows only when
    // the phone has external memory.
    const bool shown = phone.connected && (i == 0 || phone.hasExternalMemory);
    m_gauges[i]->setVisible(shown);
    m_gaugeTexts[i]->setVisible(shown);
  }
  m_toPhone->setEnabled(phone.connected);
  m_toPc->setEnabled(phone.connected);
}

void PhoneBox::setMemory(int memory, qint64 used, qint64 total) {
  // Memory indexes other than 0 and 1 are ignored.
  if (memory < 0 || memory > 1) return;
  const char* names[2] = {"IDS_LIB_INTERNAL", "IDS_LIB_EXTERNAL"};
  m_gauges[memory]->setRange(0, 1000);
  // The 0-1000 range gives tenths of a percent: 250 MB used of 1000 MB sets 250. A zero total
  // shows an empty gauge instead of dividing by zero.
  m_gauges[memory]->setValue(total > 0 ? static_cast<int>(used * 1000 / total) : 0);
  m_gaugeTexts[memory]->setText(LoadLangString(names[memory]) + "  " + sizeText(used) + " / " +
                                sizeText(total));
}

}  // namespace orin::musicmgr
