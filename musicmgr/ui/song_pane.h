#pragma once
// The right pane: the search field above the song list. The pane shows
// whatever song model it is given; until the song list model is set it
// shows a plain list of the library's songs with the list's columns.
#include <QWidget>
#include <vector>

#include "orin/shelfdb/records.h"

class QAbstractItemModel;
class QLineEdit;
class QStandardItemModel;
class QTreeView;
class QLabel;

namespace orin::musicmgr {

class SongPane : public QWidget {
  Q_OBJECT
 public:
  explicit SongPane(QWidget* parent = nullptr);

  // The song list model to show (the pane does not own it).
  void setSongModel(QAbstractItemModel* model);
  // Shows this list (the pane takes it) in place of the plain one.
  void setSongList(QTreeView* list);
  QTreeView* view() const { return m_view; }
  QLineEdit* searchField() const { return m_search; }
  // Title of the library on show.
  void setLibraryTitle(const QString& title);

  // The plain list until a song list model is set.
  void showSongs(const std::vector<SongInfo>& songs);
  int songCount() const;

 private:
  QLabel* m_title;
  QLineEdit* m_search;
  QTreeView* m_view;
  QStandardItemModel* m_plain;
};

}  // namespace orin::musicmgr
