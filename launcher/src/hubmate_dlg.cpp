/*
 * Builds and drives the launcher's main window: a status area with a connect button, three
 * accordion tool groups whose rows come from the config switches of the current phone model, a
 * sync panel, a menu bar, and a tray icon whose menu is rebuilt each time it opens. OnInitDialog
 * must run first: it builds the widgets, reads the config, runs the connection check unless
 * started for the tray, and registers device notifications. Connection state lives in m_nUIStatus
 * (1 not connected, 2 or 3 ready) and m_bPhoneConnected, and sync state lives in m_nSyncRunning (1
 * disables Sync Now, 2 disables Syncora, 0 neither). Each change is pushed to the widgets through
 * RefreshToolLists, refreshSyncPanel, rebuildMenuBar and showState. Buttons, menus and the tray
 * all send their commands through OnCommand, and tools start through LaunchTool after the check
 * for another running tool.
 */
#include "hubmate_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "hub_dialogs.h"
#include "hub_icons.h"
#include "hub_link_core.h"
#include "hub_log.h"
#include "hub_options.h"
#include "orin/common/html_help.h"
#include "orin/common/message_box.h"
#include "orin/common/registry_key.h"
#include "orin/common/win_messages.h"
#include "orin/platform/process.h"
#include "orin/platform/window.h"
#include "tool_catalogue.h"

namespace orin::launcher {

namespace {

// System-menu command number for About; OnCommand and OnSysCommand both send it to OnAbout.
constexpr int kSysCommandAbout = 16;
constexpr int kStatusIconSize = 40;
// Tray tips hold 64 bytes including the terminator, so cutTip keeps at most 63 bytes of text.
constexpr size_t kTipBytes = 64;
// Waited before looking for running tools, so a tool that is just ending has time to go.
constexpr auto kRunningCheckPause = std::chrono::milliseconds(500);
// Delay between starting a sync program and checking that its process exists.
constexpr auto kSyncStartCheck = std::chrono::milliseconds(1000);

// The launcher's own parts of the skin: the status area and the group
// headers with their tool lists.
const char* const kHubStyleSheet = R"(
#statusArea { border-bottom: 3px solid @stripe; }
QPushButton[groupHeader="true"] {
  text-align: left; font-weight: bold; padding: 7px 10px;
  border: 1px solid @panelBorder; border-radius: 4px; background: @button;
}
QPushButton[groupHeader="true"]:hover { border-color: @accent; }
QListWidget { background: @panel; border: 1px solid @panelBorder; border-radius: 4px; color: @text; }
QListWidget::item { padding: 4px; border-radius: 4px; }
QListWidget::item:hover { background: @alternatePanel; }
)";

// Text cut to the tray tip's 64 bytes (terminator included), at a
// character boundary.
QString cutTip(const QString& text) {
  QByteArray bytes = text.toUtf8();
  // Text under 64 bytes is returned unchanged; a text of exactly 64 bytes is still cut, to 63.
  if (bytes.size() < static_cast<qsizetype>(kTipBytes)) return text;
  // Steps back over UTF-8 continuation bytes (10xxxxxx). Example: 62 ASCII bytes followed by a
  // 3-byte character occupying bytes 62 to 64; byte 63 is a continuation byte, so end moves to 62
  // and the whole character is dropped.
  qsizetype end = kTipBytes - 1;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  return QString::fromUtf8(bytes.left(end));
}

}  // namespace

CHubmateDlg::CHubmateDlg(bool trayMode, std::string configPath, const std::string& catalogueDir,
                         QWidget* parent)
    : COrinBaseDialog(parent),
      m_bTrayMode(trayMode ? 1 : 0),
      m_text(catalogueDir),
      m_strConfigPath(std::move(configPath)) {
  // Both sync-end messages share one handler, since either sync program ending frees the sync
  // commands the same way.
  addSkinStyleSheet(kHubStyleSheet);
  mapMessage(WM_CHANGE_DCON, &CHubmateDlg::OnChangeDcon);
  mapMessage(WM_CHANGE_USB, &CHubmateDlg::OnBtnChangeUSBWizard);
  mapMessage(WM_CHANGE_BTH, &CHubmateDlg::OnBtnChangeBTHWizard);
  mapMessage(WM_SYNCWELL_END, &CHubmateDlg::OnSyncEnded);
  mapMessage(WM_SYNCORA_END, &CHubmateDlg::OnSyncEnded);
  mapMessage(WM_SYNC_HIGHLIGHT, &CHubmateDlg::OnSyncHighlight);
  mapMessage(common::WM_SYSCOMMAND, &CHubmateDlg::OnSysCommand);
}

CHubmateDlg::~CHubmateDlg() = default;

bool CHubmateDlg::OnInitDialog() {
  HUB_LOG("CHubmateDlg::OnInitDialog()");
  setWindowIcon(appIcon());
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
  setWindowTitle(kLauncherTitle);
  // When the title cannot be registered, the dialog stops before any widget exists and the caller
  // gets false.
  if (!registerWindow(kLauncherTitle)) return false;
  buildWindow();

  CSuiteConfig config(m_strConfigPath);
  config.readProgSettings();
  config.readModeSettings();
  HUB_LOG("Ini file Model Name : %s", config.m_strModel.c_str());
  config.readForModel(config.m_strModel);
  m_nVisibleGroups = config.visibleGroupCount();
  addTrayIcon();

  // In tray mode the connection check is skipped, so the phone stays unknown until a device change
  // arrives.
  if (!m_bTrayMode) OnWizardSetting();
  // OnWizardSetting may already have set m_strPhoneModel through PhoneReady; if it did not, the
  // model saved in the config is used.
  if (m_strPhoneModel.empty()) {
    m_strPhoneModel = config.m_strModel;
  } else if (m_strPhoneModel != config.m_strModel) {
    CSuiteConfig forPhone(m_strConfigPath);
    forPhone.readForModel(m_strPhoneModel);
    m_nVisibleGroups = forPhone.visibleGroupCount();
  }

  // The open group is read from the config of the model now known, so it follows the connected
  // phone rather than the saved model.
  CSuiteConfig forModel(m_strConfigPath);
  forModel.readForModel(m_strPhoneModel);
  m_nGroupSave = forModel.m_nGroupSave;
  m_accordion = GroupAccordion(m_nGroupSave);
  setSyncRunning(whichToolRuns());
  RefreshToolLists();
  showState();
  registerDeviceNotifications();
  // From here on the window is shown only through Show dialog.
  m_bTrayMode = 0;
  return true;
}

// --- window ------------------------------------------------------------------

void CHubmateDlg::buildWindow() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_pMenuBar = new QMenuBar(this);
  root->setMenuBar(m_pMenuBar);

  auto* statusFrame = new QWidget(this);
  statusFrame->setObjectName("statusArea");
  auto* status = new QHBoxLayout(statusFrame);
  status->setContentsMargins(14, 12, 14, 12);
  m_pStatusIcon = new QLabel(statusFrame);
  m_pStatusIcon->setFixedSize(kStatusIconSize, kStatusIconSize);
  m_pStatusText = new QLabel(statusFrame);
  m_pStatusText->setObjectName("statusText");
  m_pStatusText->setTextFormat(Qt::PlainText);
  m_pStatusText->setFont(boldFont());
  m_pStatusText->setWordWrap(true);
  m_pConnectButton = new QPushButton(statusFrame);
  m_pConnectButton->setObjectName("connectButton");
  m_pConnectButton->setAutoDefault(false);
  m_pConnectButton->setIcon(toolIcon(kLinkstep, palette()));
  m_pConnectButton->setText(m_text.text("IDS_WIZARD_NAME"));
  // The connect button calls LaunchWizard(true), so a missing wizard is reported to the user.
  connect(m_pConnectButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdConnect); });
  status->addWidget(m_pStatusIcon);
  status->addWidget(m_pStatusText, 1);
  status->addWidget(m_pConnectButton);
  root->addWidget(statusFrame);

  auto* groups = new QVBoxLayout;
  groups->setContentsMargins(10, 4, 10, 4);
  groups->setSpacing(4);
  // Groups are numbered 1 to 3, and both arrays are indexed with group - 1.
  for (int group = 1; group <= 3; ++group) {
    auto* header = new QPushButton(this);
    header->setObjectName(QStringLiteral("groupHeader%1").arg(group));
    header->setAutoDefault(false);
    header->setProperty("groupHeader", true);
    connect(header, &QPushButton::clicked, this, [this, group] { OnGroupHeader(group); });
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("groupList%1").arg(group));
    list->setIconSize(QSize(40, 40));
    list->setSpacing(2);
    list->setMouseTracking(true);
    list->setFrameShape(QFrame::NoFrame);
    // Click and activation both pass a row index; OnToolClick maps it back through groupRows, so
    // the list must be filled in groupRows order, as RefreshToolLists does.
    connect(list, &QListWidget::itemClicked, this,
            [this, group, list](QListWidgetItem* item) { OnToolClick(group, list->row(item)); });
    connect(list, &QListWidget::itemActivated, this,
            [this, group, list](QListWidgetItem* item) { OnToolClick(group, list->row(item)); });
    m_pGroupHeaders[group - 1] = header;
    m_pGroupLists[group - 1] = list;
    groups->addWidget(header);
    groups->addWidget(list, 1);
  }
  root->addLayout(groups, 1);

  auto* syncFrame = new QWidget(this);
  auto* sync = new QVBoxLayout(syncFrame);
  sync->setContentsMargins(10, 6, 10, 12);
  auto* syncTitle = new QLabel(m_text.text("IDS_STATIC_SYNCTITLE"), syncFrame);
  syncTitle->setFont(boldFont());
  sync->addWidget(syncTitle);
  auto* syncButtons = new QHBoxLayout;
  // Each button's object name carries its command number, and a click sends that command to
  // OnCommand.
  auto makeSyncButton = [&](int command, bool configuration, const char* nameId) {
    auto* button = new QToolButton(syncFrame);
    button->setObjectName(QStringLiteral("sync%1").arg(command));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    button->setIcon(syncIcon(configuration, palette()));
    button->setText(m_text.text(nameId));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, command] { OnCommand(command); });
    syncButtons->addWidget(button);
    return button;
  };
  m_pSyncNowButton = makeSyncButton(kCmdSyncNow, false, "IDS_SYNCHRONISE");
  m_pSyncoraButton = makeSyncButton(kCmdSyncora, true, "IDS_SYNCORA");
  sync->addLayout(syncButtons);
  root->addWidget(syncFrame);
  setMinimumSize(340, 480);
  resize(360, 560);
}

void CHubmateDlg::rebuildMenuBar() {
  // The bar's clear() takes the menus off but leaves them alive as its
  // children; they go with their actions (later: one of them may be open).
  for (QAction* action : m_pMenuBar->actions())
    if (QMenu* menu = action->menu()) menu->deleteLater();
  m_pMenuBar->clear();
  QMenu* file = m_pMenuBar->addMenu(m_text.text("IDS_MENU_FILE"));
  // This entry only hides the window; OnExit, reached through kCmdExit, is what saves the settings
  // and ends the dialog.
  file->addAction(m_text.text("IDS_MENU_EXIT"), this, [this] { hide(); });

  QMenu* tool = m_pMenuBar->addMenu(m_text.text("IDS_MENU_TOOL"));
  CSuiteConfig switches(m_strConfigPath);
  switches.readForModel(m_strPhoneModel);
  // Each action stores its command number as data, next to the lambda that runs it.
  auto addCommand = [this](QMenu* menu, int command, const char* nameId, bool enabled) {
    QAction* action =
        menu->addAction(m_text.text(nameId), this, [this, command] { OnCommand(command); });
    action->setEnabled(enabled);
    action->setData(command);
  };
  // The sync entries use the same enabling rule as refreshSyncPanel, so the menu and the buttons
  // agree.
  addCommand(tool, kCmdSyncNow, "IDS_SYNCHRONISE", m_bPhoneConnected && m_nSyncRunning != 1);
  addCommand(tool, kCmdSyncora, "IDS_SYNCORA", m_bPhoneConnected && m_nSyncRunning != 2);
  tool->addSeparator();
  // An item appears only when the model's switch named by presentWhen is on; phone-bound items
  // stay disabled without a phone.
  for (const auto& item : toolMenuItems())
    if (switches.isOn(item.presentWhen))
      addCommand(tool, item.command, item.nameId, !item.phoneBound || m_bPhoneConnected);

  QMenu* option = m_pMenuBar->addMenu(m_text.text("IDS_MENU_OPTION"));
  addCommand(option, kCmdOption, "IDS_DLG_OPTIONTITLE", true);
  addCommand(option, kCmdWizardOption, "IDS_WIZRD_DLGTITLE", true);

  QMenu* help = m_pMenuBar->addMenu(m_text.text("IDS_MENU_HELP"));
  QAction* topics = help->addAction(m_text.text("IDS_MENU_HELPTOPICS"), this, [this] { OnHelp(); });
  topics->setShortcut(QKeySequence(Qt::Key_F1));
  help->addAction(m_text.text("IDS_MENU_ABOUT"), this, [this] { OnCommand(kCmdAbout); });
}

// Reads the switches for the current model on each call, so the lists follow model changes. If the
// open group is hidden for this model, the first shown group from 1 to 3 opens instead; if no
// group is shown, open keeps its value. Only the open group's list is visible, and its header
// carries a down triangle while the others carry a right one.
void CHubmateDlg::RefreshToolLists() {
  CSuiteConfig switches(m_strConfigPath);
  switches.readForModel(m_strPhoneModel);
  m_nVisibleGroups = switches.visibleGroupCount();
  int open = m_accordion.open();
  if (!groupShown(switches, open)) {
    for (int group = 1; group <= 3; ++group)
      if (groupShown(switches, group)) {
        m_accordion = GroupAccordion(group);
        open = group;
        break;
      }
  }
  m_nGroupSave = open;
  for (int group = 1; group <= 3; ++group) {
    const bool shown = groupShown(switches, group);
    QPushButton* header = m_pGroupHeaders[group - 1];
    QListWidget* list = m_pGroupLists[group - 1];
    header->setVisible(shown);
    header->setText(QString::fromUtf8(group == open ? "\u25BE  " : "\u25B8  ") +
                    m_text.text(groupTitleId(group)));
    list->setVisible(shown && group == open);
    list->clear();
    for (const GroupRow& row : groupRows(switches, group)) {
      auto* item =
          new QListWidgetItem(toolIcon(row.number, palette()), m_text.text(row.nameId), list);
      // Phone-bound rows stay in the list but disabled, so the row numbers still match groupRows.
      if (row.phoneBound && !m_bPhoneConnected) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
  }
  // Recomputes the geometry now, after the header and list visibility changes above.
  layout()->activate();
  // The menu bar and the sync panel depend on the same phone and sync state, so they are rebuilt
  // along with the lists.
  rebuildMenuBar();
  refreshSyncPanel();
}

void CHubmateDlg::refreshSyncPanel() {
  m_pSyncNowButton->setEnabled(m_bPhoneConnected && m_nSyncRunning != 1);
  m_pSyncoraButton->setEnabled(m_bPhoneConnected && m_nSyncRunning != 2);
  m_pSyncNowButton->setStyleSheet(syncButtonStyle(kCmdSyncNow));
  m_pSyncoraButton->setStyleSheet(syncButtonStyle(kCmdSyncora));
}

QString CHubmateDlg::syncButtonStyle(int command) const {
  // The highlighted button gets the skin's marked-text colour; the other gets an empty style
  // sheet, which drops any earlier colour.
  return m_nHighlightedSync == command ? QStringLiteral("color: %1;").arg(skin().markedText.name())
                                       : QString();
}

void CHubmateDlg::showState() {
  const bool ready = m_nUIStatus == 2 || m_nUIStatus == 3;
  m_pStatusText->setText(statusText());
  // Any status other than 2 or 3 shows the icon of status 1, including the 0 status held before
  // the first check.
  m_pStatusIcon->setPixmap(statusPixmap(ready ? m_nUIStatus : 1, palette(), kStatusIconSize));
  if (m_pTray) {
    m_pTray->setToolTip(trayTip());
    m_pTray->setIcon(launcher::trayIcon(ready, palette()));
  }
  update();
  emit stateShown();
}

QString CHubmateDlg::statusText() const {
  if (m_nUIStatus == 2 || m_nUIStatus == 3)
    return QString::fromStdString(m_strPhoneModel) + " " + m_text.text("IDS_PHONE_READY");
  return m_text.text("IDS_STATIC_NOCONNECT");
}

QString CHubmateDlg::trayTip() const { return cutTip(statusText()); }

void CHubmateDlg::changeEvent(QEvent* event) {
  COrinBaseDialog::changeEvent(event);
  // Icons and the highlighted sync button are drawn in the palette's
  // colours: a theme change redraws them.
  if (event->type() == QEvent::PaletteChange && m_pStatusText) {
    // Reached only once buildWindow has set m_pStatusText, since palette changes can arrive before
    // the widgets exist.
    RefreshToolLists();
    refreshSyncPanel();
    showState();
  }
}

// --- tray ------------------------------------------------------------------

void CHubmateDlg::addTrayIcon() {
  // Without a system tray no icon is made; m_pTray stays null, and closeEvent then ends the dialog
  // instead of hiding it.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  m_pTray = new QSystemTrayIcon(launcher::trayIcon(false, palette()), this);
  m_pTray->setToolTip(cutTip(m_text.text("IDS_STATIC_NOCONNECT")));
  m_pTrayMenu = new QMenu(this);
  // The menu is built afresh each time it opens.
  connect(m_pTrayMenu, &QMenu::aboutToShow, this, [this] {
    // Armed while the menu is open; it is cleared on hide, on the choice of an item, and by key or
    // mouse input to the window.
    m_bTrayMenuArmed = 1;
    const QPoint at = QCursor::pos();
    HUB_LOG("TrayIconMenu Click Point : X-%d, Y-%d", at.x(), at.y());
    rebuildTrayMenu();
  });
  connect(m_pTrayMenu, &QMenu::aboutToHide, this, [this] { m_bTrayMenuArmed = 0; });
  m_pTray->setContextMenu(m_pTrayMenu);
  connect(m_pTray, &QSystemTrayIcon::activated, this, &CHubmateDlg::OnTrayActivated);
  m_pTray->show();
}

void CHubmateDlg::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // A double click opens the window; trays that only report single clicks
  // (many StatusNotifierItem hosts) open it with a left click.
  if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) OnShowdlg();
}

std::vector<TrayMenuItem> CHubmateDlg::trayMenuItems() const {
  // The switches are read fresh, and buildTrayMenu gets a snapshot of the state at the moment the
  // menu opens.
  CSuiteConfig switches(m_strConfigPath);
  switches.readForModel(m_strPhoneModel);
  TrayMenuState state;
  state.phoneConnected = m_bPhoneConnected != 0;
  state.syncRunning = m_nSyncRunning;
  state.modalOpen = m_bModalOpen != 0;
  state.suiteProcessRunning = suiteProcessRunning();
  return buildTrayMenu(switches, state);
}

void CHubmateDlg::rebuildTrayMenu() {
  m_pTrayMenu->clear();
  for (const TrayMenuItem& item : trayMenuItems()) {
    // An item with command 0 stands for a separator.
    if (item.command == 0) {
      m_pTrayMenu->addSeparator();
      continue;
    }
    const int command = item.command;
    // The command is captured by value, because item does not outlive the loop.
    QAction* action = m_pTrayMenu->addAction(m_text.text(item.nameId), this, [this, command] {
      m_bTrayMenuArmed = 0;
      if (command == kCmdTrayOpen) HUB_LOG("OnDispNotify::IDC_START_PP // Before OnShowdlg()");
      OnCommand(command);
    });
    action->setEnabled(item.enabled);
    action->setData(command);
  }
}

void CHubmateDlg::OnShowdlg() {
  HUB_LOG("CHubmateDlg::OnShowdlg()");
  // showNormal brings the window back from hidden or minimized; raise and activateWindow then put
  // it in front.
  showNormal();
  raise();
  activateWindow();
}

// --- commands ----------------------------------------------------------------

void CHubmateDlg::OnCommand(int command) {
  switch (command) {
    case kCmdTrayOpen: OnShowdlg(); return;
    case kCmdAbout:
    // The system-menu About number is handled like the menu's About.
    case kSysCommandAbout: OnAbout(); return;
    case kCmdExit: OnExit(); return;
    case kCmdHelp: OnHelp(); return;
    case kCmdOption: OnOption(); return;
    case kCmdWizardOption: OnWizardOption(); return;
    case kCmdConnect: LaunchWizard(true); return;
    default:
      // Any other command in the kCmdSyncNow to kCmdWebhop range launches a tool; anything else is
      // ignored.
      if (command >= kCmdSyncNow && command <= kCmdWebhop) LaunchTool(command);
  }
}

void CHubmateDlg::OnAbout() {
  // m_bModalOpen stays set while the dialog runs, so a tray menu built meanwhile sees it; the
  // dialog gets the window as parent only when the window is visible.
  m_bModalOpen = 1;
  CSuiteConfig config(m_strConfigPath);
  config.readProgSettings();
  config.readModeSettings();
  CAboutDlg about(m_text, QString::fromStdString(config.m_strVersion),
                  isVisible() ? this : nullptr);
  about.exec();
  m_bModalOpen = 0;
}

void CHubmateDlg::OnOption() {
  m_bModalOpen = 1;
  CDlgOption option(m_text, m_strConfigPath, isVisible() ? this : nullptr);
  option.exec();
  m_bModalOpen = 0;
}

void CHubmateDlg::OnWizardOption() {
  m_bModalOpen = 1;
  if (auto dialog = CDlgWizardOption::create(m_text, isVisible() ? this : nullptr)) dialog->exec();
  m_bModalOpen = 0;
}

void CHubmateDlg::OnHelp() {
  auto helpPath =
      common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteKey).readString("HelpPath");
  // Without a HelpPath value nothing opens.
  if (helpPath) common::openHelpTopic(*helpPath, "::/1_1.htm");
}

void CHubmateDlg::OnExit() {
  CSuiteConfig config(m_strConfigPath);
  // The open group and the model are saved, so the next start restores them.
  config.writeGroupSave(m_nGroupSave);
  config.writeModel(m_strPhoneModel);
  if (m_pTray) {
    m_pTray->hide();
    // m_pTray is a QPointer, so after the delete it reads null and a later closeEvent accepts the
    // close.
    delete m_pTray;
  }
  hide();
  emit ended();
}

void CHubmateDlg::closeEvent(QCloseEvent* event) {
  if (m_pTray) {
    // With a tray icon a close only hides the window and shows a balloon for 10 seconds; the
    // dialog keeps running.
    hide();
    m_pTray->showMessage(kLauncherTitle, m_text.text("IDS_LAUNCHERDLG_CLOSE_TRAY"),
                         QSystemTrayIcon::Information, 10000);
    event->ignore();
    return;
  }
  event->accept();
  emit ended();
}

void CHubmateDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1: OnHelp(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return;  // never close the window
    default: COrinBaseDialog::keyPressEvent(event);
  }
}

// Rejection does nothing, so the base dialog's reject path cannot hide or end the window.
void CHubmateDlg::reject() {}

bool CHubmateDlg::event(QEvent* event) {
  // Input that reaches the window disarms a pending tray menu.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
    m_bTrayMenuArmed = 0;
  return COrinBaseDialog::event(event);
}

// --- tool groups -------------------------------------------------------------

void CHubmateDlg::OnGroupHeader(int group) {
  // The accordion decides the open group from the clicked header and the visible group count, and
  // that choice becomes the saved group.
  m_accordion.clickHeader(group, m_nVisibleGroups);
  m_nGroupSave = m_accordion.open();
  RefreshToolLists();
}

void CHubmateDlg::OnToolClick(int group, int row) {
  static const char* const kClickLogs[] = {"OnToolClick", "OnMultiClick", "OnCommuniClick"};
  // A group outside 1 to 3 is refused before it indexes kClickLogs or the lists.
  if (group < 1 || group > 3) return;
  HUB_LOG("%s", kClickLogs[group - 1]);
  CSuiteConfig switches(m_strConfigPath);
  switches.readForModel(m_strPhoneModel);
  // Rows are read again, so a stale row index from the list is checked against the current
  // switches.
  const auto rows = groupRows(switches, group);
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  if (rows[row].phoneBound && !m_bPhoneConnected) return;
  if (!m_clickGuard.accept()) return;
  // When the launch fails, the selection is cleared so the row does not stay marked.
  if (!LaunchTool(rows[row].command)) m_pGroupLists[group - 1]->clearSelection();
}

// --- launching ---------------------------------------------------------------

int CHubmateDlg::IsOtherToolRunning(bool showMessage, bool pause) {
  // Blocks the event loop for the 500 ms.
  if (pause) QThread::msleep(kRunningCheckPause.count());
  const RunningTool running = findOtherToolRunning(showMessage);
  if (running.number == kNoTool) return 0;
  if (!showMessage) return 1;
  std::vector<platform::WindowInfo> windows;
  for (auto& window : platform::enumWindows())
    if (running.pid != 0 && window.pid == running.pid) windows.push_back(std::move(window));
  // A running tool with no window still counts as running, without any message.
  if (windows.empty()) return 1;
  if (running.number == m_nLaunchRequest) {
    // The requested tool is already running, so its first window is restored instead of showing an
    // error.
    platform::postMessage(windows.front().title, common::WM_SYSCOMMAND, common::SC_RESTORE, 0);
  } else {
    const ToolEntry* tool = toolByNumber(running.number);
    const QString text =
        m_text.text("IDS_ERROR_RUN_SUBAPP").replace("%s", m_text.text(tool->nameId));
    common::ShowMessage(kLauncherTitle, text, common::MB_ICONEXCLAMATION,
                        isVisible() ? this : nullptr);
  }
  return 1;
}

void CHubmateDlg::FreePhone() {
  // The phone is disconnected only when no other suite tool runs, checked without message or
  // pause.
  if (IsOtherToolRunning(false, false)) return;
  HUB_LOG("Start DelSubAppName, %d", m_nLaunchRequest);
  connDisConnectPhone();
  HUB_LOG("End DelSubAppName, %d", m_nLaunchRequest);
}

void CHubmateDlg::tellNotInstalled(const char* nameId) {
  common::ShowMessage(kLauncherTitle,
                      m_text.text("IDS_ERROR_NOT_INSTALLED").replace("%s", m_text.text(nameId)),
                      common::MB_ICONEXCLAMATION, isVisible() ? this : nullptr);
}

bool CHubmateDlg::LaunchTool(int command) {
  const ToolEntry* tool = toolByCommand(command);
  if (!tool) return false;
  FreePhone();
  // kMedley and kPictor skip the running check and leave m_nLaunchRequest unchanged.
  if (tool->number != kMedley && tool->number != kPictor) {
    m_nLaunchRequest = tool->number;
    if (IsOtherToolRunning(true)) return false;
  }
  auto program = toolProgram(*tool);
  if (!program || !std::filesystem::exists(program->command.file)) {
    tellNotInstalled(tool->nameId);
    return false;
  }
  const bool sync = tool->number == kSyncwell || tool->number == kSyncora;
  if (sync) {
    // The sync state is set before the start, so the matching controls are disabled at once;
    // checkSyncStarted resets it if no process appears.
    m_nSyncRunning = tool->number == kSyncwell ? 2 : 1;
    refreshSyncPanel();
    rebuildMenuBar();
  }
  if (tool->number == kTextbay) HUB_LOG("---------------------------ShellExecute MESSAGEMGR");
  if (tool->number == kPeoplebook) HUB_LOG("---------------------------ShellExecute CONTACTMGR");
  if (tool->number == kFilebay) HUB_LOG("---------------------------ShellExecute CONTENTMGR");
  platform::shellExecuteOpen(program->command.file, program->command.parameters);
  if (sync) {
    const std::string file = program->command.file;
    const int number = tool->number;
    // The file is captured by copy, because program does not outlive this call.
    QTimer::singleShot(kSyncStartCheck, this,
                       [this, number, file] { checkSyncStarted(number, file); });
  }
  return true;
}

void CHubmateDlg::checkSyncStarted(int toolNumber, const std::string& file) {
  const int expected = toolNumber == kSyncwell ? 2 : 1;
  // The state is reset only if it still names this tool; if OnSyncEnded already cleared it, only
  // the redraw follows.
  if (m_nSyncRunning == expected && !IsProcessRunning(file)) m_nSyncRunning = 0;
  refreshSyncPanel();
  rebuildMenuBar();
}

void CHubmateDlg::LaunchWizard(bool userAsked) {
  // With the wizard as the request, an already running wizard is brought forward instead of
  // reported.
  m_nLaunchRequest = kLinkstep;
  if (IsOtherToolRunning(true)) return;
  auto program = toolProgram(*toolByNumber(kLinkstep));
  // The wizard's value is not split: it names the program alone.
  const std::string file = program ? program->productDir + "/" + program->procName : std::string();
  if (!program || !std::filesystem::exists(file)) {
    // Only a user request reports a missing wizard; checks at start and on device change stay
    // silent.
    if (userAsked) tellNotInstalled("IDS_WIZARD_NAME");
    return;
  }
  platform::shellExecuteOpen(file);
}

void CHubmateDlg::LaunchSecurityWizard() {
  auto program = toolProgram(*toolByNumber(kLinkstep));
  if (!program) return;
  // Unlike LaunchWizard, no running check and no existence check are done before the start.
  platform::shellExecuteOpen(program->productDir + "/" + program->procName, "-SECURITY");
}

// --- connection state --------------------------------------------------------

void CHubmateDlg::setSyncRunning(int toolNumber) {
  m_nLaunchRequest = toolNumber;
  // Example: kSyncwell gives 2, kSyncora gives 1, and any other tool number gives 0.
  m_nSyncRunning = toolNumber == kSyncwell ? 2 : toolNumber == kSyncora ? 1 : 0;
}

platform::LResult CHubmateDlg::OnSyncEnded(platform::WParam, platform::LParam) {
  // The sync program that ended frees the other sync command again.
  if (!m_bPhoneConnected) return 0;
  m_nSyncRunning = 0;
  m_nLaunchRequest = 0;
  refreshSyncPanel();
  rebuildMenuBar();
  return 0;
}

platform::LResult CHubmateDlg::OnSysCommand(platform::WParam command, platform::LParam) {
  // A second start asks the first to come forward (restored when hidden).
  if ((command & 0xFFF0) == common::SC_RESTORE) OnShowdlg();
  // About is matched exactly, without the mask.
  if (command == kSysCommandAbout) OnAbout();
  return 0;
}

platform::LResult CHubmateDlg::OnSyncHighlight(platform::WParam command, platform::LParam) {
  // Only the two sync commands are accepted, and the highlight stays until another highlight
  // message arrives.
  if (command == kCmdSyncNow || command == kCmdSyncora) {
    m_nHighlightedSync = static_cast<int>(command);
    refreshSyncPanel();
  }
  return 0;
}

}  // namespace orin::launcher
