/*
 * Keeps the song rows in one vector and serves them to a Qt view as a six-column table. setRows,
 * appendRows and removeRowsIf change the vector between the model's reset, insert and remove
 * notifications, so attached views stay in step. sortRows picks a comparison for PC or phone
 * lists, sorts row numbers rather than rows, then moves the rows and carries persistent indexes
 * (selection, current row) to the new positions. data reads the cell text from the row's SongInfo
 * and the icon from one of four images chosen by the row's image number.
 */
#include "song_list_model.h"

#include <algorithm>
#include <numeric>

namespace orin::musicmgr {

namespace {

// Title, artist, album and genre come back as references into the song; any other key builds the
// file name in the caller's `fileName` buffer, so the result stays valid only until the next call
// reuses that buffer.
const std::string& textOfKey(const SongInfo& song, int key, std::string& fileName) {
  switch (key) {
    case kKeyTitle: return song.title;
    case kKeyArtist: return song.artist;
    case kKeyAlbum: return song.album;
    case kKeyGenre: return song.genre;
    default: fileName = fileNameOf(song.path); return fileName;
  }
}

// Case-folded sort texts, computed once per sort rather than per comparison.
std::vector<QString> foldedKeys(const std::vector<SongItem>& rows, int key) {
  // One key per row, at the same position as the row, so comparators can index keys and rows
  // alike.
  std::vector<QString> keys;
  keys.reserve(rows.size());
  std::string fileName;
  for (const SongItem& row : rows)
    keys.push_back(QString::fromUtf8(textOfKey(row.info, key, fileName)).toCaseFolded());
  return keys;
}

// Order of PC rows, ascending; 0 when equal.
std::function<int(size_t, size_t)> pcOrder(const std::vector<SongItem>& rows, int key,
                                           std::vector<QString>& keys) {
  // Size and time compare numbers, not texts, and leave `keys` empty; the returned lambdas hold
  // `rows` by reference, so they must be used before the rows move.
  if (key == kKeySize)
    return [&rows](size_t a, size_t b) {
      // A three-way result: -1 when smaller, otherwise the bool of "greater" gives 1 or 0.
      return rows[a].info.size < rows[b].info.size ? -1 : rows[a].info.size > rows[b].info.size;
    };
  if (key == kKeyTime)  // by play time, so that 123:45 follows 75:03
    return [&rows](size_t a, size_t b) {
      // "123:45" gives 7425 s and "75:03" gives 4503 s, so 75:03 sorts first even though "1"
      // precedes "7" as text.
      int x = songTimeSeconds(rows[a].info.time), y = songTimeSeconds(rows[b].info.time);
      return x < y ? -1 : x > y;
    };
  // The keys go into the caller's vector, which the lambda references, so that vector must outlive
  // every use of the order.
  keys = foldedKeys(rows, key);
  return [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]); };
}

// Phone keys 0, 1 and 2 compare the file name, the phone-side fileSize and the title.
std::function<int(size_t, size_t)> phoneOrder(const std::vector<SongItem>& rows, int key,
                                              std::vector<QString>& keys) {
  if (key == 0) {
    keys = foldedKeys(rows, kKeyFileName);
    return [&keys](size_t a, size_t b) {
      bool upA = keys[a] == "..", upB = keys[b] == "..";
      // ".." ranks below every other name, so it leads in ascending order and ends up last in
      // descending order.
      if (upA || upB) return upA == upB ? 0 : upA ? -1 : 1;
      return keys[a].compare(keys[b]);
    };
  }
  if (key == 1)
    return [&rows](size_t a, size_t b) {
      return rows[a].fileSize < rows[b].fileSize ? -1 : rows[a].fileSize > rows[b].fileSize;
    };
  if (key == 2) {
    keys = foldedKeys(rows, kKeyTitle);
    return [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]); };
  }
  // Any other key rates all pairs equal, so the stable sort leaves the rows as they are.
  return [](size_t, size_t) { return 0; };
}

}  // namespace

CSongListModel::CSongListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CSongListModel::setHeaders(const std::array<QString, kSongColumnCount>& headers) {
  m_headers = headers;
  // Announces every section so the view repaints the whole header.
  emit headerDataChanged(Qt::Horizontal, 0, kSongColumnCount - 1);
}

void CSongListModel::setImages(const std::array<QIcon, 4>& images) { m_images = images; }

void CSongListModel::setRows(std::vector<SongItem> rows) {
  // A reset makes views drop their selection and persistent indexes.
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

void CSongListModel::appendRows(std::vector<SongItem> rows) {
  // Returns early because an empty append would announce a range whose last row precedes its
  // first.
  if (rows.empty()) return;
  int first = int(m_rows.size());
  // With 10 rows and 3 appended, rows 10 to 12 are announced.
  beginInsertRows({}, first, first + int(rows.size()) - 1);
  m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                std::make_move_iterator(rows.end()));
  endInsertRows();
}

// Working from the end means an erase never shifts rows still to be visited. With rows 0 and 2-4
// picked out of 0-5, rows 2-4 go in one step, then row 0. Rows just above a run are asked twice,
// so `remove` must give the same answer each time.
void CSongListModel::removeRowsIf(const std::function<bool(const SongItem&)>& remove) {
  // Runs of neighbouring rows go in one step, from the last row upwards.
  for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
    if (!remove(m_rows[size_t(last)])) continue;
    int first = last;
    while (first > 0 && remove(m_rows[size_t(first - 1)])) --first;
    beginRemoveRows({}, first, last);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    endRemoveRows();
    // After the loop's decrement, the scan resumes at the row above the removed run.
    last = first;
  }
}

void CSongListModel::sortRows(SongSort sort, bool isPhone) {
  // With no key or fewer than two rows nothing moves and no layout signals are sent.
  if (sort.key == kKeyNone || m_rows.size() < 2) return;
  std::vector<QString> keys;
  auto order = isPhone ? phoneOrder(m_rows, sort.key, keys) : pcOrder(m_rows, sort.key, keys);
  std::vector<size_t> permutation(m_rows.size());
  std::iota(permutation.begin(), permutation.end(), size_t{0});
  // Descending tests result > 0. Because the test is strict, equal rows keep their earlier order
  // in both directions.
  std::stable_sort(permutation.begin(), permutation.end(), [&](size_t a, size_t b) {
    int result = order(a, b);
    return sort.descending ? result > 0 : result < 0;
  });
  // Persistent indexes are read after this announcement and before any row moves.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  QModelIndexList before = persistentIndexList();
  // This inverts the permutation. Permutation {2,0,1} means new row 0 comes from old row 2, so
  // newRowOf is {1,2,0} and old row 0 now sits at row 1.
  std::vector<int> newRowOf(m_rows.size());
  for (size_t position = 0; position < permutation.size(); ++position)
    newRowOf[permutation[position]] = int(position);
  std::vector<SongItem> sorted;
  sorted.reserve(m_rows.size());
  for (size_t from : permutation) sorted.push_back(std::move(m_rows[from]));
  m_rows = std::move(sorted);
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before)
    after.push_back(this->index(newRowOf[size_t(index.row())], index.column()));
  // Each persistent index keeps its column and gets its row's new position, so the selection
  // follows its songs.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CSongListModel::setImage(int row, int image) {
  // Out-of-range rows are ignored, and an unchanged image emits nothing.
  if (row < 0 || row >= rowCount() || m_rows[size_t(row)].image == image) return;
  m_rows[size_t(row)].image = image;
  emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
}

void CSongListModel::setSong(int row, const SongInfo& song) {
  if (row < 0 || row >= rowCount()) return;
  m_rows[size_t(row)].info = song;
  // Covers the whole row, since any text column may have changed.
  emit dataChanged(index(row, 0), index(row, kSongColumnCount - 1));
}

// Follows the current row order, so the result reflects the last sort.
std::vector<std::string> CSongListModel::pathsInViewOrder() const {
  std::vector<std::string> paths;
  paths.reserve(m_rows.size());
  for (const SongItem& row : m_rows) paths.push_back(row.info.path);
  return paths;
}

int CSongListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : int(m_rows.size());
}

int CSongListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSongColumnCount;
}

QVariant CSongListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SongItem& row = m_rows[size_t(index.row())];
  if (role == Qt::DecorationRole && index.column() == 0) {
    // The clamp lets any number pick one of the four icons (7 gives 3, -1 gives 0); a null icon
    // shows no decoration.
    const QIcon& icon = m_images[size_t(std::clamp(row.image, 0, 3))];
    return icon.isNull() ? QVariant() : QVariant(icon);
  }
  // Tool tips show the same text as the cell.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const SongInfo& song = row.info;
  switch (index.column()) {
    case 0: return QString::fromUtf8(fileNameOf(song.path));
    case 1: return QString::fromUtf8(song.title);
    case 2: return QString::fromUtf8(song.time);
    case 3: return QString::fromUtf8(song.artist);
    case 4: return QString::fromUtf8(song.album);
    case 5: return QString::fromUtf8(song.genre);
    default: return {};
  }
}

QVariant CSongListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kSongColumnCount)
    return {};
  return m_headers[size_t(section)];
}

Qt::ItemFlags CSongListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell can be selected and dragged; none can be edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace orin::musicmgr
