#pragma once
// The left pane: the library list (main library, latest songs, categories,
// then the phone with its memories and playlists) and, below it, the phone
// box with the memory gauges and the connect and transfer buttons.
#include <QListView>
#include <QWidget>

#include "library/library_list.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orin::musicmgr {

class PhoneBox;

class LibraryView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
  bool isEditing() const { return state() == EditingState; }
};

class LibraryPane : public QWidget {
  Q_OBJECT
 public:
  LibraryPane(CLibraryList& list, QWidget* parent = nullptr);

  LibraryView* view() const { return m_view; }
  PhoneBox* phoneBox() const { return m_phoneBox; }
  // Starts in-place editing of the row's text.
  void editRow(int row);
  bool isEditing() const;

 signals:
  void contextMenuAt(const QPoint& globalPos);

 private:
  void followSelection(int row);
  void onCurrentChanged(const QModelIndex& current);

  CLibraryList& m_list;
  LibraryView* m_view;
  PhoneBox* m_phoneBox;
  bool m_syncing = false;
};

// The phone's memory gauges and the connect / transfer buttons.
class PhoneBox : public QWidget {
  Q_OBJECT
 public:
  explicit PhoneBox(QWidget* parent = nullptr);
  // Shows the connection: gauges only while connected.
  void showPhone(const PhoneState& phone);
  // Used and total bytes of a memory (0 internal, 1 external).
  void setMemory(int memory, qint64 used, qint64 total);

  QPushButton* connectButton() const { return m_connect; }
  QPushButton* toPhoneButton() const { return m_toPhone; }
  QPushButton* toPcButton() const { return m_toPc; }

 private:
  QLabel* m_title;
  QProgressBar* m_gauges[2];
  QLabel* m_gaugeTexts[2];
  QPushButton* m_connect;
  QPushButton* m_toPhone;
  QPushButton* m_toPc;
};

}  // namespace orin::musicmgr
