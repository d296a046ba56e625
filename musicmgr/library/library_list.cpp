/*
 * Keeps the library pane's rows in one vector, with the main, latest and user rows first and the
 * phone rows last, and reports each insert and removal to the Qt model. Rows are added through
 * InsertLibrary or InsertPlaylist and removed through removeItem. Both keep m_nSelected on the
 * same item and refresh m_nFirstPhone, the index where phone rows begin. Category changes are
 * written to the database first, applied to the rows only when that succeeds, then announced
 * through the categoriesChanged hook. Selection goes through OnItemChanging, which may refuse a
 * row and asks refreshSongs to load the songs.
 */
#include "library_list.h"

#include <QTimerEvent>

#include "orin/common/program_text.h"
#include "orin/common/win_messages.h"
#include "orin/platform/debug.h"
#include "orin/shelfdb/shelfdb.h"

namespace orin::musicmgr {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Spaces trimmed at both ends; control characters (a pasted line break, a
// tab) become spaces so a name always shows on one line.
QString cleanName(QString name) {
  // trimmed() also removes the spaces that leading or trailing control characters became.
  for (QChar& c : name) {
    if (c.category() == QChar::Other_Control) c = u' ';
  }
  return name.trimmed();
}

void showExclamation(const char* name) {
  common::ShowMessage(common::LoadLangString(name), common::MB_ICONEXCLAMATION);
}

}  // namespace

CLibraryList::CLibraryList(const PhoneState& phone, Hooks hooks, QObject* parent)
    : QAbstractListModel(parent), m_phone(phone), m_hooks(std::move(hooks)) {}

CLibraryList::~CLibraryList() = default;

QString CLibraryList::lang(const char* name) const { return common::LoadLangString(name); }

bool CLibraryList::Create() {
  std::vector<std::string> names;
  // Example: stored names {"Main", "Latest", "Rock"} give the main library, then the latest item
  // if "Latest" matches IDS_LIB_LATEST, then Rock as a user category. An empty name is skipped
  // without taking a slot.
  if (!DB_GetCategoryList(names) || names.size() < 2) return false;
  int taken = 0;
  for (const std::string& stored : names) {
    if (stored.empty()) continue;
    const QString name = QString::fromStdString(stored);
    int inserted = 0;
    if (taken == 0) {
      // If the main insert is refused, taken stays 0 and the next name is tried as the main
      // library.
      inserted = InsertLibrary(name, kImageMainLibrary, 1, 0, 0);
    } else if (taken == 1) {
      // The second name is the latest songs: shown as a fixed item (it is
      // rebuilt from the main library, never renamed or deleted).
      if (IsLatestLibraryName(name)) InsertLibrary(name, kImageLatest, 1, 0, 0);
      // The second slot is used up even when its name does not match, and that name then gets no
      // row.
      taken = 2;
      continue;
    } else {
      // User categories are already stored, so createInDb is 0. A name that repeats an earlier one
      // shows a message and is skipped.
      inserted = InsertLibrary(name, kImageCategory, 0, 0, 0);
    }
    if (inserted) ++taken;
  }
  AddPhoneLibraries();
  return true;
}

int CLibraryList::InsertLibrary(const QString& name, int image, int isFixed, int isPhone,
                                int createInDb) {
  // Only non-fixed items are checked. Duplicates are searched among the rows before the first
  // phone-named or playlist row, where the user categories sit.
  if (!isFixed) {
    if (IsPhoneLibraryName(name)) {
      showExclamation("IDS_MSG_LIB_PHONENAME_ERROR");
      return 0;
    }
    for (const Row& row : m_rows) {
      if (IsPhoneLibraryName(row.text) || row.record.isPlaylist) break;
      if (row.text == name) {
        showExclamation("IDS_MSG_LIB_SAMENAME_ERROR");
        return 0;
      }
    }
  }
  // The database record is made before the row, so a database failure leaves the list unchanged.
  if (createInDb && !DB_CreateCategory(utf8(name))) return 0;

  Row row{name, image, {}};
  row.record.name = utf8(name);
  row.record.isFixed = isFixed;
  row.record.isPhone = isPhone;
  // Non-phone rows go just before the first phone row; phone rows go at the end. Example: with
  // rows main, latest, phone node, a new category lands at index 2 and the node moves to 3.
  int position = static_cast<int>(m_rows.size());
  if (!isPhone) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
      if (m_rows[i].record.isPhone == 1) {
        position = static_cast<int>(i);
        break;
      }
    }
  }
  if (!insertRow(position, std::move(row))) {
    platform::OutputDebugString("\nInsert Library Failed !! -----------\n");
    return 0;
  }
  // Only user categories enter m_arrCategoryNames, the list that feeds the "add to category"
  // menus.
  if (!isFixed && !isPhone) {
    m_arrCategoryNames.append(name);
    notifyCategoriesChanged();
  }
  recomputeFirstPhone();
  return 1;
}

bool CLibraryList::insertRow(int position, Row row) {
  if (position < 0 || position > static_cast<int>(m_rows.size())) return false;
  beginInsertRows({}, position, position);
  m_rows.insert(m_rows.begin() + position, std::move(row));
  endInsertRows();
  // Inserting at or before the selected index shifts the selection down by one, so it stays on the
  // same item. -1 (no selection) never moves.
  if (m_nSelected >= position) ++m_nSelected;
  return true;
}

void CLibraryList::removeItem(int row) {
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  // Removing the selected row leaves no selection.
  if (m_nSelected == row)
    m_nSelected = -1;
  else if (m_nSelected > row)
    --m_nSelected;
  recomputeFirstPhone();
}

// Playlists are also marked as phone rows. Their rows therefore count here, and
// RemovePhoneLibraries removes them until this returns -1.
void CLibraryList::recomputeFirstPhone() {
  m_nFirstPhone = -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].record.isPhone) {
      m_nFirstPhone = static_cast<int>(i);
      return;
    }
  }
}

void CLibraryList::notifyCategoriesChanged() {
  if (m_hooks.categoriesChanged) m_hooks.categoriesChanged();
}

int CLibraryList::NewCategory(bool select) {
  int n = 0;
  QString candidate;
  // Tries NONAME000, NONAME001, and so on until no row has the name. The zero-padded width is 3,
  // so past 999 the number just grows, as in NONAME1000.
  for (bool clash = true; clash;) {
    candidate = QString("NONAME%1").arg(n, 3, 10, QChar(u'0'));
    clash = findText(candidate) >= 0;
    if (clash) ++n;
  }
  if (!InsertLibrary(candidate, kImageCategory, 0, 0, 1)) return 0;
  if (select) {
    const int row = findText(candidate);
    m_strLibName = candidate;
    SelectItem(row, false);
  }
  // Kept even when the new category is not selected.
  m_strLastCreated = candidate;
  return 1;
}

int CLibraryList::RenameCategory(const QString& oldName, QString newName) {
  m_bPhoneNameError = false;
  m_bSameNameError = false;
  newName = cleanName(newName);
  // A name that is empty after cleaning fails without setting an error flag. An unchanged name
  // counts as success, with nothing written.
  if (oldName.isEmpty() || newName.isEmpty()) return 0;
  if (oldName == newName) return 1;
  if (IsPhoneLibraryName(newName)) {
    m_bPhoneNameError = true;
    return 0;
  }
  // Unlike InsertLibrary, this compares every non-playlist row, fixed and phone rows included.
  for (const Row& row : m_rows) {
    if (!row.record.isPlaylist && row.text == newName) {
      m_bSameNameError = true;
      return 0;
    }
  }
  // The selected row is renamed, not the row named oldName. No selection (-1) and row 0, the main
  // library, are refused.
  if (m_nSelected < 1) return 0;
  Row& selected = m_rows[m_nSelected];
  LibraryItem changed = selected.record;
  changed.name = utf8(newName);
  // The database finds the category by its old name; the row changes only after that succeeds.
  if (!DB_SetCategoryInfo(utf8(oldName), changed)) return 0;
  selected.record = std::move(changed);
  selected.text = newName;
  const QModelIndex at = index(m_nSelected);
  emit dataChanged(at, at);
  const auto position = m_arrCategoryNames.indexOf(oldName);
  if (position >= 0) m_arrCategoryNames[position] = newName;
  if (m_strLibName == oldName) m_strLibName = newName;
  notifyCategoriesChanged();
  return 1;
}

void CLibraryList::DeleteCategory() {
  if (m_nSelected < 0 || m_nSelected >= rowCount()) return;
  const Row& selected = m_rows[m_nSelected];
  if (selected.record.isFixed || selected.record.isPhone) return;
  if (common::ShowMessage(lang("IDS_MSG_LIB_DELETE"),
                          common::MB_YESNO | common::MB_ICONEXCLAMATION) != common::IDYES)
    return;
  const QString name = selected.text;
  if (!DB_DeleteCategory(utf8(name))) return;
  const int old = m_nSelected;
  removeItem(old);
  m_arrCategoryNames.removeOne(name);
  // Moves to the row above, or to row 0 when the first row was deleted. This selection reloads the
  // songs.
  SelectItem(std::max(old - 1, 0), false);
  notifyCategoriesChanged();
}

// Disconnected: one node whose text includes the status. Connected: the node with the model name,
// internal memory, external memory if present, and then internal memory is selected. A failed
// insert returns false, and the rows already added stay.
bool CLibraryList::AddPhoneLibraries() {
  if (!m_phone.connected) {
    const QString text =
        lang("IDS_LIB_PHONE") + "  [" + lang("IDS_CONNECTSTATUS_DISCONNECTED") + "]";
    return InsertLibrary(text, kImagePhoneDisconnected, 1, 1, 0);
  }
  const QString node = lang("IDS_LIB_PHONE") + "  [" + m_phone.modelName + "]";
  if (!InsertLibrary(node, kImagePhoneConnected, 1, 1, 0)) return false;
  if (!InsertLibrary(lang("IDS_LIB_INTERNAL"), kImageMemory, 1, 1, 0)) return false;
  if (m_phone.hasExternalMemory && !InsertLibrary(lang("IDS_LIB_EXTERNAL"), kImageMemory, 1, 1, 0))
    return false;
  SelectItem(findText(lang("IDS_LIB_INTERNAL")), false);
  return true;
}

void CLibraryList::RemovePhoneLibraries() {
  while (m_nFirstPhone >= 0) removeItem(m_nFirstPhone);
}

// Marked fixed and phone, so the row stays out of the category names and counts for m_nFirstPhone.
// It is appended without InsertLibrary's name checks.
void CLibraryList::InsertPlaylist(const QString& name) {
  Row row{name, kImagePlaylist, {}};
  row.record.name = utf8(name);
  row.record.isFixed = 1;
  row.record.isPhone = 1;
  row.record.isPlaylist = 1;
  insertRow(rowCount(), std::move(row));
  recomputeFirstPhone();
}

bool CLibraryList::IsPhoneLibraryName(const QString& name) const {
  // Phone names are reserved only while a phone is connected.
  if (!m_phone.connected) return false;
  return name == lang("IDS_LIB_PHONE") || name == lang("IDS_LIB_INTERNAL") ||
         name == lang("IDS_LIB_EXTERNAL");
}

bool CLibraryList::IsMainLibraryName(const QString& name) const {
  return name == lang("IDS_LIB_MAIN");
}

bool CLibraryList::IsLatestLibraryName(const QString& name) const {
  return name == lang("IDS_LIB_LATEST");
}

bool CLibraryList::OnItemChanging(int row) {
  // Rows outside the list, rows with empty text and the phone node itself can't be chosen.
  // Memories and playlists can. The view is told to go back to m_nSelected.
  const bool outside = row < 0 || row >= rowCount();
  const bool phoneNode =
      !outside && m_rows[row].record.isPhone && !m_rows[row].record.isPlaylist &&
      (m_rows[row].image == kImagePhoneConnected || m_rows[row].image == kImagePhoneDisconnected);
  if (outside || m_rows[row].text.isEmpty() || phoneNode) {
    emit selectionMoved(m_nSelected);
    return false;
  }
  const Row& item = m_rows[row];
  // Choosing the selected row again with its name unchanged does nothing and returns false.
  if (row == m_nSelected && item.text == m_strLibName) return false;
  m_nSelected = row;
  m_strLibName = item.text;
  // The selection moves even when the songs are not reloaded: during SelectItem with noReload, or
  // while a drag is under way. currentLibraryChanged is sent only when refreshSongs reports the
  // library loaded.
  if (!m_bNoReload && m_nDropFactor == 0 && m_hooks.refreshSongs) {
    const bool isPlaylist = item.record.isPlaylist != 0;
    const bool isPhone = isPlaylist || IsPhoneLibraryName(item.text);
    if (m_hooks.refreshSongs(item.text, isPhone, isPlaylist)) emit currentLibraryChanged(item.text);
  }
  return true;
}

void CLibraryList::SelectItem(int row, bool noReload) {
  // noReload holds only for this call. selectionMoved is sent even when the row was refused, so
  // the view ends on m_nSelected.
  m_bNoReload = noReload;
  OnItemChanging(row);
  m_bNoReload = false;
  emit selectionMoved(m_nSelected);
}

bool CLibraryList::OnEndLabelEdit(int row, const QString& typed) {
  if (row < 0 || row >= rowCount()) return false;
  const QString oldName = m_rows[row].text;
  const QString name = cleanName(typed);
  if (name.isEmpty() || name == oldName) return false;

  bool renamed = false;
  // Playlist names are compared without regard to case. When the rename hook fails, no flag is
  // set, so showRenameError shows nothing.
  if (m_rows[row].record.isPlaylist) {
    m_bPlsSameNameError = false;
    const QStringList playlists =
        m_hooks.phonePlaylistNames ? m_hooks.phonePlaylistNames() : QStringList();
    if (IsPhoneLibraryName(name) || playlists.contains(name, Qt::CaseInsensitive)) {
      m_bPlsSameNameError = true;
    } else if (m_hooks.renamePlaylist && m_hooks.renamePlaylist(oldName, name)) {
      m_rows[row].text = name;
      m_rows[row].record.name = utf8(name);
      emit dataChanged(index(row), index(row));
      renamed = true;
    }
  } else {
    renamed = RenameCategory(oldName, name) == 1;
  }
  // The message waits for the timer. Every 100 ms it checks isEditing, and shows the message only
  // once no in-place edit is open.
  if (!renamed) m_renameErrorTimer.start(100, this);
  return renamed;
}

void CLibraryList::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_renameErrorTimer.timerId())
    return QAbstractListModel::timerEvent(event);
  // The timer keeps running while an edit is open; it stops only when the message is shown.
  if (m_hooks.isEditing && m_hooks.isEditing()) return;
  m_renameErrorTimer.stop();
  showRenameError();
}

void CLibraryList::showRenameError() {
  // Only the first flag set is reported. A failure that set no flag, such as a database error,
  // shows nothing.
  if (m_bPhoneNameError)
    showExclamation("IDS_MSG_LIB_PHONENAME_ERROR");
  else if (m_bSameNameError)
    showExclamation("IDS_MSG_LIB_SAMENAME_ERROR");
  else if (m_bPlsSameNameError)
    showExclamation("IDS_MSG_PLS_SAMENAME_ERROR");
}

const LibraryItem* CLibraryList::record(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return &m_rows[row].record;
}

QString CLibraryList::itemText(int row) const {
  return row >= 0 && row < rowCount() ? m_rows[row].text : QString();
}

int CLibraryList::itemImage(int row) const {
  return row >= 0 && row < rowCount() ? m_rows[row].image : -1;
}

int CLibraryList::findText(const QString& text) const {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].text == text) return static_cast<int>(i);
  }
  return -1;
}

bool CLibraryList::isUserCategory(int row) const {
  const LibraryItem* item = record(row);
  return item && !item->isFixed && !item->isPhone;
}

// A flat list: any valid parent has no children.
int CLibraryList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CLibraryList::data(const QModelIndex& at, int role) const {
  if (!at.isValid() || at.row() >= rowCount()) return {};
  const Row& row = m_rows[at.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return row.text;
    case Qt::DecorationRole: return m_hooks.imageIcon ? m_hooks.imageIcon(row.image) : QVariant();
    case Qt::ToolTipRole:
      // The disconnected phone node's tooltip asks the user to connect the phone.
      return row.image == kImagePhoneDisconnected ? lang("IDS_TRANSFER_CONNECTPHONE") : row.text;
    case ImageRole: return row.image;
    default: return {};
  }
}

// A false result makes the view keep the old text.
bool CLibraryList::setData(const QModelIndex& at, const QVariant& value, int role) {
  if (role != Qt::EditRole || !at.isValid()) return false;
  return OnEndLabelEdit(at.row(), value.toString());
}

Qt::ItemFlags CLibraryList::flags(const QModelIndex& at) const {
  Qt::ItemFlags flags = QAbstractListModel::flags(at);
  // Only user categories and phone playlists can be renamed in place.
  if (at.isValid() && (isUserCategory(at.row()) || m_rows[at.row()].record.isPlaylist))
    flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace orin::musicmgr
