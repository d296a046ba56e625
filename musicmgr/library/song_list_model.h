#pragma once
// The rows of the song list as a Qt table model: no widget per row, so a
// library of 100,000 songs lists, sorts and scrolls smoothly.
#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <functional>
#include <vector>

#include "song_item.h"
#include "song_rules.h"

namespace orin::musicmgr {

class CSongListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CSongListModel(QObject* parent = nullptr);

  // Column headers and the four row images.
  void setHeaders(const std::array<QString, kSongColumnCount>& headers);
  void setImages(const std::array<QIcon, 4>& images);

  void setRows(std::vector<SongItem> rows);
  void appendRows(std::vector<SongItem> rows);
  // Removes every row whose path `remove` picks, from the last row upwards.
  void removeRowsIf(const std::function<bool(const SongItem&)>& remove);
  // Sorts the rows (stable): PC rows by the key, phone rows by the phone rules.
  void sortRows(SongSort sort, bool isPhone);
  void setImage(int row, int image);
  void setSong(int row, const SongInfo& song);

  const std::vector<SongItem>& rows() const { return m_rows; }
  const SongItem& item(int row) const { return m_rows[size_t(row)]; }
  std::vector<std::string> pathsInViewOrder() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<SongItem> m_rows;
  std::array<QString, kSongColumnCount> m_headers;
  std::array<QIcon, 4> m_images;
};

}  // namespace orin::musicmgr
