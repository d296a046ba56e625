/*
 * A QTreeView showing the songs of one library category or a phone list, with row images for
 * ticked and playing songs. It also sorts by column and adds, retags and deletes songs.
 * RefreshItems fills m_model from the database or from the phoneRows hook. A column click stores
 * the new sort state and writes the view order on a worker thread held in m_storingOrder; every
 * later database use by the list waits for it first. Adds run through SongAdder, either directly
 * or on a worker thread behind a modal progress dialog, and finishAdd appends the added rows and
 * reports failed files.
 */
#include "song_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QTimer>
#include <future>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "genre_table.h"
#include "orin/common/program_text.h"
#include "orin/common/skin_palette.h"
#include "orin/common/win_messages.h"
#include "orin/platform/library.h"
#include "orin/shelfdb/shelfdb.h"
#include "tag_info_dlg.h"
#include "tag_service.h"

namespace orin::musicmgr {

namespace {

constexpr int kColumnWidths[kSongColumnCount] = {130, 120, 60, 70, 70, 70};
constexpr const char* kHeaderNames[kSongColumnCount] = {
    "IDS_LIST_HEADER_FILENAME", "IDS_LIST_HEADER_TITLE", "IDS_LIST_HEADER_TIME",
    "IDS_LIST_HEADER_ARTIST",   "IDS_LIST_HEADER_ALBUM", "IDS_LIST_HEADER_GENRE"};
// Names listed in one failure message; the rest are counted.
constexpr size_t kMaxNamesShown = 30;

// The four row images (32 x 16): a tick box, ticked or not, and a play mark.
std::array<QIcon, 4> rowImages(const QPalette& palette) {
  std::array<QIcon, 4> images;
  // Image i matches the kImage constant of value i: images 1 and 3 get the tick and images 2 and 3
  // get the play triangle, so SongItem::image indexes this array.
  for (int image = 0; image < 4; ++image) {
    QPixmap pixmap(32, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette.color(QPalette::Text);
    painter.setPen(QPen(ink, 1.2));
    painter.drawRoundedRect(QRectF(2.5, 3.5, 9, 9), 1.5, 1.5);
    if (image == kImageTicked || image == kImagePlayingTicked) {
      painter.setPen(
          QPen(palette.color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(6.5, 10.5), QPointF(10, 5)}));
    }
    if (image == kImagePlaying || image == kImagePlayingTicked) {
      QPainterPath triangle;
      triangle.moveTo(17, 3);
      triangle.lineTo(27, 8);
      triangle.lineTo(17, 13);
      triangle.closeSubpath();
      painter.fillPath(triangle, palette.color(QPalette::Highlight));
    }
    images[size_t(image)] = QIcon(pixmap);
  }
  return images;
}

// A sort key from kKeyFileName to kKeyGenre is its own column number; any other key has no column
// and therefore no arrow.
int columnOfKey(int key) { return key >= kKeyFileName && key <= kKeyGenre ? key : -1; }

}  // namespace

CSongList::CSongList(AppSettings& settings, Hooks hooks, std::string programFolder, QWidget* parent)
    : QTreeView(parent),
      m_settings(settings),
      m_hooks(std::move(hooks)),
      m_programFolder(programFolder.empty() ? platform::programDir() + "/"
                                            : std::move(programFolder)) {
  setObjectName("m_List_MainItem");
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setIconSize(QSize(32, 16));
  setModel(&m_model);
  m_model.setImages(rowImages(palette()));
  setupColumns();
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  connect(header(), &QHeaderView::sectionClicked, this, &CSongList::OnColumnClick);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateInfoView(); });
}

// The destructor waits for any pending order write, so the write finishes before the list goes
// away.
CSongList::~CSongList() { waitForStoredOrder(); }

QString CSongList::lang(const char* name) const {
  // When the text hook is set, it replaces the language file.
  return m_hooks.text ? m_hooks.text(name) : common::LoadLangString(name);
}

void CSongList::setupColumns() {
  std::array<QString, kSongColumnCount> headers;
  for (int column = 0; column < kSongColumnCount; ++column)
    headers[size_t(column)] = lang(kHeaderNames[column]);
  m_model.setHeaders(headers);
  for (int column = 0; column < kSongColumnCount; ++column)
    setColumnWidth(column, kColumnWidths[column]);
}

int CSongList::showMessage(const QString& text, unsigned style) {
  return m_hooks.message ? m_hooks.message(text, style) : common::ShowMessage(text, style, this);
}

SongAddContext CSongList::addContext() const {
  return SongAddContext{latestName().toStdString(), m_settings.latestSongDate,
                        m_settings.latestSongCount, m_hooks.measureSeconds};
}

int CSongList::playImage(bool ticked, bool playing) const {
  return playing ? (ticked ? kImagePlayingTicked : kImagePlaying)
                 : (ticked ? kImageTicked : kImageNotTicked);
}

std::vector<SongItem> CSongList::itemsOf(std::vector<SongInfo> songs) const {
  std::string am = lang("IDS_CONTESTS_TIMESET_AM").toStdString();
  std::string pm = lang("IDS_CONTESTS_TIMESET_PM").toStdString();
  std::string playing = m_strPlaying.toStdString();
  std::vector<SongItem> items;
  items.reserve(songs.size());
  for (SongInfo& song : songs) {
    SongItem& item = items.emplace_back();
    item.info = std::move(song);
    const SongInfo& info = item.info;
    item.filePath = info.path;
    struct stat status {};
    if (::stat(info.path.c_str(), &status) == 0) {
      // Sizes above INT32_MAX are clamped; a file stat cannot read keeps fileSize 0 and an empty
      // dateText.
      item.fileSize = static_cast<int32_t>(std::min<off_t>(status.st_size, INT32_MAX));
      item.dateText = songDateText(status.st_mtime, am, pm);
    }
    // A row shows as playing only when m_strPlaying is nonempty and equals the song's path
    // exactly.
    item.image = playImage(info.playable != 0, !playing.empty() && playing == info.path);
  }
  return items;
}

void CSongList::applyBackground(uint32_t color) {
  m_nBackground = color;
  // kPlainBackground drops the list's own style sheet, so the program's look returns.
  if (color == kPlainBackground) {
    setStyleSheet(QString());
    return;
  }
  // A style sheet of the list's own, so that it wins over the program's.
  QColor tint(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
  const QPalette desktop = QApplication::palette(this);
  if (common::isDarkPalette(desktop))  // a dark theme: the same tint, blended into the base
    tint = common::blend(desktop.color(QPalette::Base), tint, 0.15);
  // Alternate rows use the tint made 4% darker through darker(104).
  setStyleSheet(QString("QTreeView { background: %1; alternate-background-color: %2; }")
                    .arg(tint.name(), tint.darker(104).name()));
}

void CSongList::applySort(SongSort sort, bool showArrow) {
  m_sort = sort;
  int column = columnOfKey(sort.key);
  // The arrow shows only when it is asked for and the key has a column.
  header()->setSortIndicatorShown(showArrow && column >= 0);
  if (column >= 0)
    header()->setSortIndicator(column, sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  m_model.sortRows(sort, m_bIsPhone);
}

int CSongList::RefreshItems(const QString& name, int isPhone, int isPlaylist, int isSearch) {
  // The rows are cleared first, so any failure below leaves an empty list and returns 0.
  waitForStoredOrder();
  m_model.setRows({});
  if (name.isEmpty()) return 0;
  m_bIsPhone = isPhone != 0;
  m_bIsPlaylist = isPlaylist != 0;

  if (m_bIsPhone) {
    // Phone rows come only from the hook; with no hook or a nullopt result the list stays empty,
    // and phone lists keep no sort and a plain background.
    auto rows = m_hooks.phoneRows ? m_hooks.phoneRows(name, m_bIsPlaylist) : std::nullopt;
    if (!rows) return 0;
    m_model.setRows(std::move(*rows));
    m_sort = {};
    header()->setSortIndicatorShown(false);
    applyBackground(kPlainBackground);
  } else {
    std::string library = name.toStdString();
    LibraryItem category;
    if (!DB_GetCategoryInfo(library, category)) return 0;
    // The latest-songs table is rebuilt only when the modify flag is set, and the flag is cleared
    // only after the rebuild succeeds.
    if (name == latestName() && m_settings.latestSongModify) {
      if (!DB_ReparseRecentlyTable(m_settings.latestSongDate, m_settings.latestSongCount)) return 0;
      m_settings.latestSongModify = 0;
    }
    std::vector<SongInfo> songs;
    if (!DB_ReparseListView(library) || !DB_GetListInfo(library, songs)) return 0;

    applyBackground(backgroundOfState(category.sortState));
    // The filter applies only for a search with nonempty text, matched against the tag chosen in
    // searchTag.
    if (isSearch && !m_strSearch.isEmpty())
      std::erase_if(songs, [this](const SongInfo& song) {
        return !songMatchesSearch(song, m_settings.searchTag, m_strSearch);
      });
    m_model.setRows(itemsOf(std::move(songs)));
    SongSort sort = sortOfState(category.sortState);
    m_sort = sort;
    header()->setSortIndicatorShown(false);
    // With fewer than two rows, the category's sort is remembered in m_sort but not applied, and
    // no arrow shows.
    if (m_model.rowCount() > 1) applySort(sort, true);
    // The category is kept so a later column click can write back its sortState.
    m_category = std::move(category);
  }
  m_strLibName = name;
  viewport()->update();
  UpdateInfoView();
  if (m_hooks.phoneListShown) m_hooks.phoneListShown(m_bIsPhone);
  return 1;
}

void CSongList::OnColumnClick(int column) {
  if (m_model.rowCount() < 2 || column < 0 || column >= kSongColumnCount) return;
  // Clicking the current sort column flips its direction, and any other column starts ascending;
  // for example, key 2 ascending, click 2 gives descending, then click 3 gives ascending.
  SongSort sort{column, column == m_sort.key ? !m_sort.descending : false};
  int32_t state = sortStateOfColumn(column, sort.descending);
  // Only sorting by the first column gets kSortedBackground.
  applyBackground(column == 0 ? kSortedBackground : kPlainBackground);
  applySort(sort, true);
  // Phone lists are sorted on screen only; nothing is stored.
  if (m_bIsPhone) return;
  m_category.sortState = state;
  std::string library = m_strLibName.toStdString();
  DB_SetCategoryInfo(library, m_category);
  // Storing the order of a large library takes a while: it is written on a
  // worker thread, and every later use of the database by the list waits for it.
  waitForStoredOrder();
  // The library name and a snapshot of the view order are captured by value, so the worker touches
  // no member of the list.
  m_storingOrder = std::async(std::launch::async, [library, paths = m_model.pathsInViewOrder()] {
    DB_SetListViewInfo(library, paths);
  });
}

void CSongList::waitForStoredOrder() {
  // get() waits and leaves the future invalid, so later calls return at once.
  if (m_storingOrder.valid()) m_storingOrder.get();
}

std::vector<int> CSongList::selectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // Rows are sorted into view order, whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CSongList::SelectAll(bool select) {
  if (select)
    selectAll();
  else
    clearSelection();
}

void CSongList::UpdateInfoView() {
  std::vector<const SongItem*> rows;
  std::vector<int> selected = selectedRows();
  // With no selection, the summary covers every row.
  if (selected.empty()) {
    for (const SongItem& item : m_model.rows()) rows.push_back(&item);
  } else {
    for (int row : selected) rows.push_back(&m_model.item(row));
  }
  QString summary = songSummaryText(rows, m_bIsPhone, lang("IDS_LISTINFOVIEW_SONGS"));
  if (m_hooks.showSummary) m_hooks.showSummary(summary);
}

void CSongList::SetImagePlayItem(const QString& path) {
  QString before = m_strPlaying;
  m_strPlaying = path;
  if (path.isEmpty()) {
    if (m_hooks.showNowPlaying) m_hooks.showNowPlaying(nullptr);
  } else if (m_hooks.playerLibrary && m_hooks.playerLibrary() != m_strLibName) {
    TagService tags(m_programFolder);
    SongInfo song;
    bool unplayable = false;
    if (songInfoOfFile(tags, path.toStdString(), addContext(), song, unplayable) &&
        m_hooks.showNowPlaying)
      m_hooks.showNowPlaying(&song);
    return;
  }
  // A list of a connected phone keeps its images; showNowPlaying has already been given null when
  // the path is empty.
  if (m_bIsPhone && m_bPhoneConnected) return;
  std::string now = path.toStdString(), old = before.toStdString();
  // Each row is checked: the new playing path gets the play mark, the earlier one loses it, and
  // both keep their tick.
  for (int row = 0; row < m_model.rowCount(); ++row) {
    const SongItem& item = m_model.item(row);
    bool ticked = item.info.playable != 0;
    if (!now.empty() && item.info.path == now) {
      m_model.setImage(row, playImage(ticked, true));
      if (m_hooks.showNowPlaying) m_hooks.showNowPlaying(&item.info);
    } else if (!old.empty() && item.info.path == old) {
      m_model.setImage(row, playImage(ticked, false));
    }
  }
}

void CSongList::ShowSongInfo() {
  QModelIndex current = currentIndex();
  if (!current.isValid() || m_bIsPhone) return;
  TagService tags(m_programFolder);
  CTagInfoDlg dialog(
      tags, [this](const TagRecord& record) { UpdateSongTags(record); }, this);
  // When Open fails, no dialog is shown.
  if (!dialog.Open(m_model.item(current.row()).info.path)) return;
  dialog.exec();
}

int CSongList::UpdateSongTags(const TagRecord& record) {
  waitForStoredOrder();
  // A null record path matches no row, so the update returns 0.
  std::string path = record.path ? record.path : "";
  const auto& rows = m_model.rows();
  auto row = std::find_if(rows.begin(), rows.end(),
                          [&](const SongItem& item) { return item.info.path == path; });
  if (row == rows.end() || m_bIsPhone) return 0;
  // Only title, artist, album and genre come from the record; path, time, size and ticks keep the
  // row's values.
  SongInfo song = row->info;
  song.title = record.title;
  song.artist = record.artist;
  song.album = record.album;
  song.genre = record.genreNumber < kGenreCount ? genreName(record.genreNumber) : "";
  if (!DB_ModifyListInfo(m_strLibName.toStdString(), song)) return 0;
  // The row is changed only after the database accepted the song.
  m_model.setSong(int(row - rows.begin()), song);
  return 1;
}

int CSongList::AddFilesToLibrary(const std::vector<std::string>& paths, const QString& target,
                                 int showNow) {
  waitForStoredOrder();
  TagService tags(m_programFolder);
  SongAdder adder(tags, addContext());
  // This add runs on the calling thread with no cancel and no progress.
  return finishAdd(adder.AddFilesToLibrary(paths, target.toStdString()), target, showNow);
}

int CSongList::AddFolderToLibrary(const QString& folder, const QString& target, int showNow) {
  std::string root = folder.toStdString();
  return runInBackground(
      [root](const std::atomic<bool>& cancel) { return findSongFiles(root, &cancel); }, target,
      showNow);
}

int CSongList::runInBackground(
    const std::function<FolderSearchResult(const std::atomic<bool>&)>& collect,
    const QString& target, int showNow) {
  // The worker captures all of this state by reference; the local event loop below keeps this
  // frame alive until the join.
  std::atomic<bool> cancel{false}, finished{false};
  std::atomic<size_t> done{0}, total{0};
  FolderSearchResult found;
  SongAddResult result;
  std::string library = target.toStdString();
  SongAddContext context = addContext();
  waitForStoredOrder();
  // The worker collects the paths first and adds them second; a cancelled collection skips the
  // add, leaving result with ok true and nothing added.
  std::thread worker([&] {
    found = collect(cancel);
    // total is set only after collecting, so the dialog stays a busy indicator (range 0 to 0)
    // during the search and becomes a bar once total is known.
    total = found.files.size();
    TagService tags(m_programFolder);
    SongAdder adder(tags, context);
    if (!found.cancelled)
      result = adder.AddFilesToLibrary(found.files, library, &cancel,
                                       [&](size_t count, size_t) { done = count; });
    finished = true;
  });

  QProgressDialog progress(lang("IDS_MSG_ADDSONGS_PROGRESS"), lang("IDS_BTN_CANCEL"), 0, 0, this);
  progress.setObjectName("addSongsProgress");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QTimer poll;
  // Every 50 ms on the UI thread, the handler passes a cancel to the worker, updates the bar, and
  // quits the loop once the worker has finished.
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (progress.wasCanceled()) cancel = true;
    if (total.load() > 0) {
      progress.setMaximum(int(std::min<size_t>(total.load(), INT32_MAX)));
      progress.setValue(int(std::min<size_t>(done.load(), INT32_MAX)));
    }
    if (finished) loop.quit();
  });
  poll.start(50);
  loop.exec();
  worker.join();
  progress.close();

  // The folder search's cancel and unreadable folders are merged into the add result so
  // reportFailures lists them alongside the unreadable files.
  result.cancelled = result.cancelled || found.cancelled;
  result.unreadable.insert(result.unreadable.end(), found.unreadable.begin(),
                           found.unreadable.end());
  return finishAdd(result, target, showNow);
}

int CSongList::finishAdd(const SongAddResult& result, const QString& target, int showNow) {
  // SongAdder has already rebuilt the latest songs, so the modify flag is cleared here.
  if (result.latestRebuilt) m_settings.latestSongModify = 0;
  // Added rows appear at once only when showNow is set, the target is the shown library and the
  // list is not a phone list; they are appended without re-sorting.
  if (showNow && target == m_strLibName && !m_bIsPhone && !result.added.empty()) {
    m_model.appendRows(itemsOf(result.added));
  }
  reportFailures(result);
  return result.ok ? 1 : 0;
}

void CSongList::reportFailures(const SongAddResult& result) {
  auto section = [this](const char* textName, const std::vector<std::string>& paths) {
    QString text = lang(textName);
    // With 45 paths, 30 names are listed, followed by "… (+15)".
    for (size_t i = 0; i < paths.size() && i < kMaxNamesShown; ++i)
      text += "\n" + QString::fromUtf8(fileNameOf(paths[i]));
    if (paths.size() > kMaxNamesShown)
      text += QString::asprintf("\n… (+%zu)", paths.size() - kMaxNamesShown);
    return text;
  };
  QStringList parts;
  if (!result.unreadable.empty()) parts << section("IDS_MSG_TAGREAD_FAILED", result.unreadable);
  if (!result.unplayable.empty()) parts << section("IDS_MSG_CANNOT_PLAYFILE", result.unplayable);
  // Both sections go into one message, shown only when something failed.
  if (!parts.isEmpty()) showMessage(parts.join("\n\n"), common::MB_ICONEXCLAMATION);
}

void CSongList::AddItems(const QString& target, int mode) {
  QString main = mainName();
  // Modes 0 and 1 always add to the main library, and the new rows show at once only when the main
  // library is the one on screen.
  int showNow = m_strLibName == main ? 1 : 0;
  if (mode == 0) {
    QStringList chosen =
        m_hooks.chooseFiles
            ? m_hooks.chooseFiles()
            : QFileDialog::getOpenFileNames(this, QString(), QString(), "Audio Files(*.mp3)");
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& file : chosen) paths.push_back(file.toStdString());
    // Chosen files take the background path with a collect step that returns the list unchanged,
    // so they get the same progress dialog and cancel.
    runInBackground(
        [paths](const std::atomic<bool>&) {
          return FolderSearchResult{paths, {}, false};
        },
        main, showNow);
  } else if (mode == 1) {
    QString start = QString::fromStdString(m_settings.addItemFolder);
    struct stat status {};
    // When the stored folder no longer exists or is not a directory, the folder dialog gets no
    // start folder.
    if (::stat(m_settings.addItemFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      start.clear();
    QString folder = m_hooks.chooseFolder
                         ? m_hooks.chooseFolder(start)
                         : QFileDialog::getExistingDirectory(
                               this, lang("IDS_UPLOADOPT_SELECT_DIRECTORY"), start);
    if (folder.isEmpty()) return;
    m_settings.addItemFolder = folder.toStdString();
    AddFolderToLibrary(folder, main, showNow);
  } else if (mode == 2) {
    // Mode 2 copies the selected songs into another library; the shown library, the latest-songs
    // category and phone libraries are refused.
    if (target.isEmpty() || target == m_strLibName || target == latestName()) return;
    std::vector<std::string> paths;
    for (int row : selectedRows()) paths.push_back(m_model.item(row).info.path);
    if (paths.empty()) return;
    if (m_hooks.isPhoneLibraryName && m_hooks.isPhoneLibraryName(target)) return;
    AddFilesToLibrary(paths, target, 1);
  }
  // After any mode that did not return early, the list is reloaded from the database without the
  // search filter.
  RefreshItems(m_strLibName, m_bIsPhone, m_bIsPlaylist, 0);
  UpdateInfoView();
}

int CSongList::DeleteSelected() {
  std::vector<std::string> paths;
  for (int row : selectedRows()) {
    const SongItem& item = m_model.item(row);
    // On a phone list, rows whose mirror file no longer exists are left out.
    if (m_bIsPhone && ::access(item.filePath.c_str(), F_OK) != 0) continue;
    paths.push_back(item.info.path);
  }
  // When there is nothing to delete, the method returns success without asking.
  if (paths.empty()) return 1;
  const char* question = m_strLibName == mainName() ? "IDS_MSG_DELETEITEM_CONFIRM_MAINLIB"
                                                    : "IDS_MSG_DELETEITEM_CONFIRM";
  int answer = showMessage(lang(question), common::MB_YESNO | common::MB_ICONEXCLAMATION);
  // Any answer other than yes returns 0 and deletes nothing.
  if (answer != common::IDYES) return 0;
  DeleteItems(paths, 1, 0, 0);
  UpdateInfoView();
  return 1;
}

void CSongList::DeleteItems(const std::vector<std::string>& paths, int removeFromDb,
                            int deleteFiles, int) {
  waitForStoredOrder();
  // Collecting the paths into a set means a path given twice is deleted once.
  std::unordered_set<std::string> gone(paths.begin(), paths.end());
  std::string library = m_strLibName.toStdString();
  if (removeFromDb && !m_bIsPhone) {
    // The database knows its songs by path.
    std::vector<SongInfo> songs(gone.size());
    auto path = gone.begin();
    for (SongInfo& song : songs) song.path = *path++;
    // The latest-songs table is rebuilt only after deleting from the main library, and the modify
    // flag is cleared only if that rebuild succeeds.
    if (!songs.empty() && DB_DeleteListInfo(library, songs) && m_strLibName == mainName()) {
      if (DB_ReparseRecentlyTable(m_settings.latestSongDate, m_settings.latestSongCount))
        m_settings.latestSongModify = 0;
    }
  }
  // Rows leave the view whether or not the database call ran or succeeded.
  m_model.removeRowsIf([&](const SongItem& item) { return gone.count(item.info.path) > 0; });
  // Files on disk are removed only when deleteFiles is set, after the rows are gone.
  if (deleteFiles)
    for (const std::string& path : paths) ::unlink(path.c_str());
}

}  // namespace orin::musicmgr
