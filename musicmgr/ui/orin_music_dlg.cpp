/*
 * Runs the music manager's main window and maps private window messages to handlers. OnInitDialog
 * shows a splash, sets up the database and settings, and builds the library list, panes, menu,
 * player bar and status line. It then places the window, applies the saved player state and starts
 * the phone link. Menu and button commands go through OnCommand; random and repeat live in the
 * shared AppSettings, and each change ends in refreshCommandStates so the menu checks match. Agent
 * notices close the connection, deferred by a timer while a phone operation runs, and closing runs
 * OnDestroy once to save the window rectangle and settings.
 */
#include "orin_music_dlg.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <filesystem>

#include "Deskarea.h"
#include "Ferrylink.h"
#include "app/database_setup.h"
#include "app/notice_format.h"
#include "app/start_rules.h"
#include "commands/command_ids.h"
#include "commands/main_menu.h"
#include "library/song_list.h"
#include "library_pane.h"
#include "orin/common/html_help.h"
#include "orin/common/message_box.h"
#include "orin/common/program_text.h"
#include "orin/common/registry_key.h"
#include "orin/common/win_messages.h"
#include "orin/platform/debug.h"
#include "player_bar.h"
#include "settings/latest_songs_dlg.h"
#include "skin.h"
#include "song_pane.h"
#include "splash.h"
#include "vibo_style.h"

namespace orin::musicmgr {

using common::LoadLangString;

COrinMusicSWDlg::COrinMusicSWDlg(AppSettings& settings, Options options, QWidget* parent)
    : COrinBaseDialog(parent), m_settings(settings), m_options(std::move(options)) {
  setObjectName("COrinMusicSWDlg");
  leaveSkin();
  mapMessage(WM_CHECK_INSTANCE, &COrinMusicSWDlg::OnCheckInstanceMsg);
  mapMessage(WM_SHOW_NOTICE, &COrinMusicSWDlg::OnShowNotice);
  mapMessage(WM_AGENT_NOTICE, &COrinMusicSWDlg::OnAgentNotice);
  mapMessage(WM_SLIDER_RELEASED, &COrinMusicSWDlg::OnSliderReleased);
  // Each private message is mapped to its handler before any setup runs.
  mapMessage(WM_SLIDER_NOTICE, &COrinMusicSWDlg::OnSliderNotice);
}

COrinMusicSWDlg::~COrinMusicSWDlg() = default;

// Returns false when the database or the library list cannot be set up; the splash is removed on
// every path.
bool COrinMusicSWDlg::OnInitDialog() {
  setWindowIcon(Skin::appIcon());
  const QString title = LoadLangString("IDS_APP_TITLE");
  setWindowTitle(title);
  // The window is found by its title; a language file without one still
  // gets a window the next start can ask.
  registerWindow(title.isEmpty() ? std::string("Vibo") : title.toStdString());

  m_pSplash = std::make_unique<CSplashWnd>();
  m_pSplash->waitShown(m_options.splashMilliseconds);

  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  if (!SetUpDatabase(m_options.programDir, this)) {
    hideSplash();
    return false;
  }
  LoadSettings(m_settings, m_options.programDir, LoadLangString("IDS_LIB_MAIN").toStdString());

  createControls();
  if (!m_pLibraryList->Create()) {
    hideSplash();
    return false;
  }
  // Order matters here: applyPlayerSettings selects a library row only after Create has filled the
  // list, and refreshCommandStates reads that selection.
  placeWindow();
  applyPlayerSettings();
  refreshCommandStates();
  hideSplash();

  // Both paths come from the local-machine registry; m_strHelpPath is what ID_HELP_HELP opens.
  m_strProductDir = common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteCommonKey)
                        .readText("ProductDir");
  m_strHelpPath =
      common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteKey).readText("HelpPath");
  const std::string mirror = (std::filesystem::path(m_options.programDir) / kMirrorFolder).string();
  // The link gets this window's message handle and a mirror folder under the program directory.
  Fery_Initalize(messageHandle(), mirror.c_str());
  // At start this toggle only logs a connect request.
  toggleConnect(0);
  return true;
}

void COrinMusicSWDlg::hideSplash() { m_pSplash.reset(); }

void COrinMusicSWDlg::createControls() {
  CLibraryList::Hooks hooks;
  // The list calls back into the dialog to show a library's songs. isEditing tells it when the
  // library view has an editor open.
  hooks.refreshSongs = [this](const QString& name, bool isPhone, bool isPlaylist) {
    return refreshSongs(name, isPhone, isPlaylist);
  };
  hooks.categoriesChanged = [this] { ReMakeMenuAddToCategory(); };
  hooks.isEditing = [this] { return m_pLibraryPane && m_pLibraryPane->isEditing(); };
  hooks.imageIcon = [](int image) {
    return QVariant(Skin::libraryIcon(image, QApplication::palette()));
  };
  m_pLibraryList = std::make_unique<CLibraryList>(m_phone, std::move(hooks));
  // The current library's name is kept in settings, so applyPlayerSettings can select it again on
  // the next start.
  connect(m_pLibraryList.get(), &CLibraryList::currentLibraryChanged, this,
          [this](const QString& name) { m_settings.latestLibName = name.toStdString(); });

  // Lets the player bar post window messages back to this dialog.
  auto post = [this](uint32_t message, uintptr_t w, intptr_t l) { postMessage(message, w, l); };
  m_pMainMenu = new MainMenu([this](int command) { OnCommand(command); }, this);
  m_pLibraryPane = new LibraryPane(*m_pLibraryList, this);
  m_pSongPane = new SongPane(this);
  // Comes after the song pane is made, because createSongList hands the list to m_pSongPane.
  createSongList();
  m_pPlayerBar = new PlayerBar(post, this);
  m_pSummary = new QLabel(this);
  m_pSummary->setObjectName("Summary");
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status->addWidget(m_pSummary, 1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(m_pLibraryPane);
  splitter->addWidget(m_pSongPane);
  splitter->setStretchFactor(1, 1);
  // Starts at 230 and 600 pixels wide; only the song pane grows with the window, and neither pane
  // can collapse.
  splitter->setSizes({230, 600});
  splitter->setChildrenCollapsible(false);
  m_pLibraryPane->setMinimumWidth(190);

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 12, 12, 12);
  bodyLayout->addWidget(splitter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(m_pMainMenu);
  layout->addWidget(body, 1);
  layout->addWidget(m_pPlayerBar);
  layout->addWidget(status);
  applyStyle();

  connect(m_pPlayerBar->randomButton(), &QAbstractButton::clicked, this,
          [this] { toggleRandom(); });
  connect(m_pPlayerBar->repeatButton(), &QAbstractButton::clicked, this, [this] { cycleRepeat(); });
  connect(m_pLibraryPane->phoneBox()->connectButton(), &QPushButton::clicked, this,
          [this] { OnCommand(ID_TRANS_CONNECT); });
}

void COrinMusicSWDlg::applyStyle() {
  // Styled from the desktop's palette (the style sheet changes the widget's
  // own palette, so it is never the source).
  setStyleSheet(viboStyleSheet(QApplication::palette()));
  // Emitting dataChanged over every row makes the view ask again for icons, which the imageIcon
  // hook draws from the current palette.
  if (m_pLibraryList)
    emit m_pLibraryList->dataChanged(m_pLibraryList->index(0),
                                     m_pLibraryList->index(m_pLibraryList->rowCount() - 1));
}

void COrinMusicSWDlg::themeChanged() {
  // Does nothing until createControls has made the player bar, so a theme change before then
  // restyles nothing.
  if (m_pPlayerBar) applyStyle();
}

void COrinMusicSWDlg::keyPressEvent(QKeyEvent* event) {
  // Escape belongs to the field or editor that has it; it never closes the
  // music manager.
  if (event->key() == Qt::Key_Escape) return event->accept();
  COrinBaseDialog::keyPressEvent(event);
}

void COrinMusicSWDlg::placeWindow() {
  // A saved rectangle narrower or shorter than the minimum is reset on that axis from 0, and the
  // window is then centred rather than placed at the saved corner. For example, a saved width of
  // 100 becomes kMinimumWidth.
  WindowRect rect = m_settings.windowRect;
  bool corrected = false;
  if (rect.width() < kMinimumWidth) {
    rect.left = 0;
    rect.right = kMinimumWidth;
    corrected = true;
  }
  if (rect.height() < kMinimumHeight) {
    rect.top = 0;
    rect.bottom = kMinimumHeight;
    corrected = true;
  }
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  QRect workArea;
  // The maximum size follows the work area but never drops below the minimum.
  if (DLL_GetWorkArea(this, workArea))
    setMaximumSize(std::max(workArea.width(), kMinimumWidth),
                   std::max(workArea.height(), kMinimumHeight));
  resize(rect.width(), rect.height());
  move(rect.left, rect.top);
  if (corrected) {
    // Falls back to the screen's available area when no work area was reported.
    const QRect area = workArea.isValid() ? workArea : screen()->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

WindowRect COrinMusicSWDlg::currentWindowRect() const {
  // While maximized or minimized, the restored geometry is used, so the next start opens at the
  // normal size.
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const QPoint topLeft = isMaximized() || isMinimized() ? normal.topLeft() : pos();
  return {topLeft.x(), topLeft.y(), topLeft.x() + normal.width(), topLeft.y() + normal.height()};
}

void COrinMusicSWDlg::applyPlayerSettings() {
  // The saved random choice is applied by toggling from its opposite.
  m_settings.random = m_settings.random ? 0 : 1;
  toggleRandom();
  m_pPlayerBar->showRepeat(m_settings.repeat);
  m_pPlayerBar->volumeSlider()->SetPos(m_settings.volume);
  int row = m_pLibraryList->findText(QString::fromStdString(m_settings.latestLibName));
  // A library that is missing or belongs to the phone falls back to row 0.
  if (row < 0 || m_pLibraryList->record(row)->isPhone) row = 0;
  m_pLibraryList->SelectItem(row, false);
}

void COrinMusicSWDlg::refreshCommandStates() {
  const int selected = m_pLibraryList->selectedIndex();
  const bool category = m_pLibraryList->isUserCategory(selected);
  // Rename and delete are enabled only for user categories.
  m_pMainMenu->MenuCheck(ID_CAT_RENAME, false, category);
  m_pMainMenu->MenuCheck(ID_CAT_DELETE, false, category);
  m_pMainMenu->MenuCheck(ID_PLAY_RANDOM, m_settings.random == 1, true);
  m_pMainMenu->MenuCheck(ID_PLAY_REPEAT_NONE, m_settings.repeat == 0, true);
  m_pMainMenu->MenuCheck(ID_PLAY_REPEAT_ONE, m_settings.repeat == 1, true);
  m_pMainMenu->MenuCheck(ID_PLAY_REPEAT_ALL, m_settings.repeat == 2, true);
}

void COrinMusicSWDlg::createSongList() {
  CSongList::Hooks hooks;
  hooks.showSummary = [this](const QString& text) {
    if (m_pSummary) m_pSummary->setText(text);
  };
  hooks.isPhoneLibraryName = [this](const QString& name) {
    return m_pLibraryList->IsPhoneLibraryName(name);
  };
  // Phone memories and playlists are listed once the phone transfer fills them.
  hooks.phoneRows = [](const QString&, bool) {
    return std::optional<std::vector<SongItem>>(std::vector<SongItem>{});
  };
  m_pSongList = new CSongList(m_settings, std::move(hooks), m_options.programDir + "/");
  m_pSongPane->setSongList(m_pSongList);
  // Each keystroke reruns the query for the library shown, unless it is a phone list.
  connect(m_pSongPane->searchField(), &QLineEdit::textChanged, this, [this](const QString& text) {
    m_pSongList->setSearchText(text);
    if (!m_pSongList->libraryName().isEmpty() && !m_pSongList->isPhoneList())
      m_pSongList->RefreshItems(m_pSongList->libraryName(), 0, 0, 1);
  });
}

bool COrinMusicSWDlg::refreshSongs(const QString& name, bool isPhone, bool isPlaylist) {
  m_pSongPane->setLibraryTitle(name);
  if (!m_pSongList->RefreshItems(name, isPhone, isPlaylist, 0)) return false;
  // Menu states are refreshed only once the menu exists.
  if (m_pMainMenu) refreshCommandStates();
  return true;
}

void COrinMusicSWDlg::ReMakeMenuAddToCategory() {
  if (m_pMainMenu) m_pMainMenu->ReMakeMenuAddToCategory(m_pLibraryList->categoryNames());
}

void COrinMusicSWDlg::OnCommand(int command) {
  switch (command) {
    case ID_CAT_NEW: return newCategory();
    case ID_CAT_RENAME: return renameCategory();
    // Deleting changes the selection, so the rename and delete states are refreshed.
    case ID_CAT_DELETE: m_pLibraryList->DeleteCategory(); return refreshCommandStates();
    case ID_CAT_EXIT: return reject();
    case ID_CAT_ADD_FILES_LIBRARY: return m_pSongList->AddItems(QString(), 0);
    case ID_CAT_ADD_FOLDER_LIBRARY: return m_pSongList->AddItems(QString(), 1);
    case ID_PLAY_RANDOM: return toggleRandom();
    case ID_PLAY_REPEAT_NONE: return setRepeat(0);
    case ID_PLAY_REPEAT_ALL: return setRepeat(2);
    case ID_PLAY_REPEAT_ONE: return setRepeat(1);
    case ID_TRANS_CONNECT: return toggleConnect(0);
    case ID_OPTION_LATEST_SONGS: return showLatestSongsOptions();
    case ID_HELP_HELP: common::openHelpTopic(m_strHelpPath, "::/8_1.htm"); return;
    default: return;
  }
}

void COrinMusicSWDlg::newCategory() {
  // Checks room for one more category: with kMaxUserCategories already present, the message shows
  // and nothing is created.
  if (m_pLibraryList->categoryNames().size() + 1 > kMaxUserCategories) {
    common::ShowMessage(LoadLangString("IDS_MSG_EXCEEDED_MAXLIBCOUNT"), common::MB_ICONEXCLAMATION,
                        this);
    return;
  }
  if (!m_pLibraryList->NewCategory(true)) return;
  // The new category is found by its text and opened for renaming at once.
  m_pLibraryPane->editRow(m_pLibraryList->findText(m_pLibraryList->lastCreated()));
  refreshCommandStates();
}

void COrinMusicSWDlg::renameCategory() {
  const int selected = m_pLibraryList->selectedIndex();
  if (m_pLibraryList->isUserCategory(selected)) m_pLibraryPane->editRow(selected);
}

void COrinMusicSWDlg::showLatestSongsOptions() {
  CLatestSongsOptDlg dialog(m_settings, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The song list rebuilds the latest songs when it loads them changed.
  const QString shown = m_pLibraryList->itemText(m_pLibraryList->selectedIndex());
  // Refreshes only when the options changed and the latest-songs library is the one shown.
  if (m_settings.latestSongModify && m_pLibraryList->IsLatestLibraryName(shown))
    refreshSongs(shown, false, false);
}

void COrinMusicSWDlg::toggleConnect(int argument) {
  // The phone connection comes with the transfer window; until then the
  // toggle only records that it was asked.
  platform::OutputDebugString("[VIBO] connect toggle " + std::to_string(argument) +
                              (m_phone.connected ? " (disconnect)" : " (connect)"));
}

void COrinMusicSWDlg::toggleRandom() {
  m_settings.random = m_settings.random ? 0 : 1;
  m_pPlayerBar->showRandom(m_settings.random == 1);
  refreshCommandStates();
}

void COrinMusicSWDlg::cycleRepeat() {
  // Steps through 0, 1, 2 and back to 0 (none, one, all); a negative result from the modulo resets
  // to 0.
  m_settings.repeat = (m_settings.repeat + 1) % 3;
  if (m_settings.repeat < 0) m_settings.repeat = 0;
  m_pPlayerBar->showRepeat(m_settings.repeat);
  refreshCommandStates();
}

void COrinMusicSWDlg::setRepeat(int mode) {
  // Stores the mode one step back so that cycleRepeat lands on it: mode 2 stores 1, which
  // cycleRepeat turns into 2, and mode 0 stores 2, which wraps to 0.
  m_settings.repeat = (mode + 2) % 3;
  cycleRepeat();
}

// Replies to WM_CHECK_INSTANCE with kInstanceAnswer.
platform::LResult COrinMusicSWDlg::OnCheckInstanceMsg(WParam, LParam) { return kInstanceAnswer; }

// WParam names a language string, and LParam is an optional notice whose values fill that format.
// Without a notice the format is shown as is; a null name shows nothing.
platform::LResult COrinMusicSWDlg::OnShowNotice(WParam name, LParam record) {
  const auto* textName = reinterpret_cast<const char*>(name);
  const auto* notice = reinterpret_cast<const FeryNotice*>(record);
  if (!textName) return 0;
  const QString format = LoadLangString(textName);
  const QString text = notice ? formatNotice(format, noticeValues(*notice)) : format;
  common::ShowMessage(text, common::MB_ICONEXCLAMATION);
  return 0;
}

platform::LResult COrinMusicSWDlg::OnAgentNotice(WParam reason, LParam) {
  // Only reasons from FERY_AGENT_LINE_LOST to FERY_AGENT_REFUSED are handled, and only while the
  // phone is connected.
  if (reason < FERY_AGENT_LINE_LOST || reason > FERY_AGENT_REFUSED || !m_phone.connected) return 0;
  if (phoneOperationRunning()) {
    // During a phone operation the disconnect waits; the timer checks again every 100 ms.
    m_agentTimer.start(100, this);
    return 0;
  }
  toggleConnect(0);
  common::ShowMessage("Music Manager", LoadLangString("IDS_MSG_AGENT_TERMINATE"), common::MB_OK,
                      this);
  return 0;
}

void COrinMusicSWDlg::timerEvent(QTimerEvent* event) {
  // Timers other than the agent timer go to the base class.
  if (event->timerId() != m_agentTimer.timerId()) return COrinBaseDialog::timerEvent(event);
  if (phoneOperationRunning()) return;
  m_agentTimer.stop();
  // The connection is checked again, since it may have ended during the wait.
  if (m_phone.connected) toggleConnect(0);
  common::ShowMessage(LoadLangString("IDS_MSG_AGENT_TERMINATE"), common::MB_ICONEXCLAMATION);
}

platform::LResult COrinMusicSWDlg::OnSliderReleased(WParam control, LParam position) {
  // Only the volume slider's position is stored, clamped to 0-100.
  if (control == IDC_SLIDER_VOLUME)
    m_settings.volume = static_cast<int32_t>(std::clamp<LParam>(position, 0, 100));
  return 0;
}

platform::LResult COrinMusicSWDlg::OnSliderNotice(WParam, LParam) { return 0; }

void COrinMusicSWDlg::reject() {
  // Both reject and done run OnDestroy before closing, and its guard makes any later call do
  // nothing.
  OnDestroy();
  COrinBaseDialog::reject();
}

void COrinMusicSWDlg::done(int result) {
  OnDestroy();
  COrinBaseDialog::done(result);
}

void COrinMusicSWDlg::OnDestroy() {
  // Closing runs the shutdown once; the second pass of the destroy handler
  // finds it done and saves nothing twice.
  if (m_bDestroyed || !m_pLibraryList) return;
  m_bDestroyed = true;
  if (m_phone.connected) toggleConnect(0);
  m_agentTimer.stop();
  // The rectangle is taken before saving, so the next placeWindow restores it.
  m_settings.windowRect = currentWindowRect();
  SaveSettings(m_settings, m_options.programDir);
  ++m_nShutdowns;
}

}  // namespace orin::musicmgr
