/*
 * Builds the right-hand pane, with a title and search row above a tree view. Until another list or
 * model is supplied, the view shows m_plain, a six-column item model that showSongs fills from
 * song records. setSongModel swaps only the model, while setSongList replaces the view widget
 * itself, after which m_plain is no longer shown. songCount asks whichever model the current view
 * holds.
 */
#include "song_pane.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "orin/common/program_text.h"
#include "skin.h"

namespace orin::musicmgr {

namespace {
const char* const kHeaders[] = {"IDS_LIST_HEADER_TITLE", "IDS_LIST_HEADER_ARTIST",
                                "IDS_LIST_HEADER_ALBUM", "IDS_LIST_HEADER_TIME",
                                "IDS_LIST_HEADER_GENRE", "IDS_LIST_HEADER_FILENAME"};
}  // namespace

SongPane::SongPane(QWidget* parent) : QWidget(parent) {
  setObjectName("SongPane");
  m_title = new QLabel(this);
  m_title->setObjectName("LibraryTitle");
  m_search = new QLineEdit(this);
  m_search->setObjectName("SearchField");
  m_search->setClearButtonEnabled(true);
  // Rendered at ratio 2 so the icon stays sharp on high-density screens.
  m_search->addAction(QIcon(Skin::render("search", {16, 16}, SkinState::Normal, palette(), 2.0)),
                      QLineEdit::LeadingPosition);
  m_search->setAccessibleName(common::LoadLangString("IDS_LIST_HEADER_TITLE"));
  m_search->setMaximumWidth(280);
  m_search->setMinimumWidth(180);

  m_view = new QTreeView(this);
  m_view->setObjectName("SongList");
  m_view->setRootIsDecorated(false);
  m_view->setUniformRowHeights(true);
  m_view->setAlternatingRowColors(true);
  m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_view->setAllColumnsShowFocus(true);
  m_view->header()->setStretchLastSection(false);
  m_view->header()->setSectionsMovable(false);

  m_plain = new QStandardItemModel(0, 6, this);
  QStringList headers;
  for (const char* name : kHeaders) headers << common::LoadLangString(name);
  m_plain->setHorizontalHeaderLabels(headers);
  // The model is set first so the header already has its six sections for the sizing below.
  setSongModel(m_plain);
  // Only the title column stretches; the other columns start at fixed widths.
  m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_view->setColumnWidth(1, 140);
  m_view->setColumnWidth(2, 140);
  m_view->setColumnWidth(3, 56);
  m_view->setColumnWidth(4, 90);
  m_view->setColumnWidth(5, 160);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(4, 0, 0, 0);
  top->addWidget(m_title, 1);
  top->addWidget(m_search);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addLayout(top);
  layout->addWidget(m_view, 1);
}

void SongPane::setSongModel(QAbstractItemModel* model) { m_view->setModel(model); }

void SongPane::setSongList(QTreeView* list) {
  list->setParent(this);
  list->setObjectName("SongList");
  list->setAlternatingRowColors(true);
  list->header()->setStretchLastSection(true);
  list->header()->setSectionsMovable(false);
  // replaceWidget returns the layout item that held the old view; that item is deleted, and the
  // old view is deleted after it.
  delete layout()->replaceWidget(m_view, list);
  delete m_view;
  m_view = list;
}

void SongPane::setLibraryTitle(const QString& title) { m_title->setText(title); }

void SongPane::showSongs(const std::vector<SongInfo>& songs) {
  // The row count goes to zero first, so every old item is dropped before the new rows are sized.
  m_plain->setRowCount(0);
  m_plain->setRowCount(static_cast<int>(songs.size()));
  for (int row = 0; row < static_cast<int>(songs.size()); ++row) {
    const SongInfo& song = songs[row];
    // With no '/', find_last_of returns npos and npos + 1 wraps to 0, so the whole path is kept;
    // "/music/a.mp3" gives "a.mp3".
    const std::string fileName = song.path.substr(song.path.find_last_of('/') + 1);
    // The order must match kHeaders: title, artist, album, time, genre, file name.
    const std::string fields[] = {song.title, song.artist, song.album,
                                  song.time,  song.genre,  fileName};
    for (int column = 0; column < 6; ++column) {
      auto* item = new QStandardItem(QString::fromStdString(fields[column]));
      item->setEditable(false);
      m_plain->setItem(row, column, item);
    }
  }
}

int SongPane::songCount() const { return m_view->model() ? m_view->model()->rowCount() : 0; }

}  // namespace orin::musicmgr
