#pragma once
// CHubmateDlg: the launcher's main window. It shows whether a phone is
// connected, offers the tools the phone's model allows in three groups and a
// sync panel, sits in the tray, follows device arrivals and the connection
// messages, and starts the tools and the connection wizard.
#include <QPointer>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hub_strings.h"
#include "orin/common/orin_base_dialog.h"
#include "orin/platform/devices.h"
#include "suite_config.h"
#include "tool_groups.h"
#include "tray_menu.h"

class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

namespace orin::launcher {

inline constexpr const char* kLauncherTitle = "Orin PC Suite";
inline constexpr const char* kLauncherMutex = "{7299131D_D402_4ACE_8A26_855B613E3683}";

// Messages the launcher's window handles.
inline constexpr uint32_t WM_CHANGE_DCON = 4024;
inline constexpr uint32_t WM_CHANGE_USB = 4025;
inline constexpr uint32_t WM_CHANGE_BTH = 4026;
inline constexpr uint32_t WM_SYNCWELL_END = 1224;
inline constexpr uint32_t WM_SYNCORA_END = 1225;
inline constexpr uint32_t WM_SYNC_HIGHLIGHT = 1279;
inline constexpr uint32_t TrayNotify = 1128;

class CHubmateDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  // configPath: config.ini; catalogueDir: the folder of the translation
  // catalogues.
  CHubmateDlg(bool trayMode, std::string configPath, const std::string& catalogueDir,
              QWidget* parent = nullptr);
  ~CHubmateDlg() override;

  // The start of the dialog: window, tray icon, settings, connection check,
  // tool lists, device notifications. False when the window title could not
  // be registered.
  bool OnInitDialog();

  // Commands of the menus, the tray menu and the buttons.
  void OnCommand(int command);
  // Open from the tray.
  void OnShowdlg();
  // The tray menu's items as they would be shown now.
  std::vector<TrayMenuItem> trayMenuItems() const;
  // A click on row `row` of a tool group's list.
  void OnToolClick(int group, int row);
  // The header of a tool group was clicked.
  void OnGroupHeader(int group);
  // A device-interface arrival or removal.
  void OnDeviceChange();
  // The connection check at start-up.
  void OnWizardSetting();
  // IsOtherToolRunning: 1 when another suite tool runs. With showMessage the
  // user is told (or the requested tool comes forward). pause waits 500 ms
  // first, so that a tool that is just ending is gone.
  int IsOtherToolRunning(bool showMessage, bool pause = true);

  QString statusText() const;
  QString trayTip() const;
  QSystemTrayIcon* trayIcon() const { return m_pTray; }
  QMenu* trayMenu() const { return m_pTrayMenu; }
  const HubText& text() const { return m_text; }
  QString syncButtonStyle(int command) const;

  int m_bTrayMode = 0;
  int m_bTrayMenuArmed = 0;
  int m_bModalOpen = 0;
  int m_bPhoneConnected = 0;
  int m_nSyncRunning = 0;
  int m_nGroupSave = 1;
  int m_nUIStatus = 0;
  int m_bLinkstepFirst = 0;
  int m_nLaunchRequest = 0;
  int m_nVisibleGroups = 3;
  std::string m_strPhoneModel;

 signals:
  // The dialog ended (Exit, or a close without a tray icon).
  void ended();
  // The status area, the tray icon and its tip show the current state.
  void stateShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  platform::LResult OnChangeDcon(platform::WParam, platform::LParam);
  platform::LResult OnBtnChangeUSBWizard(platform::WParam, platform::LParam);
  platform::LResult OnBtnChangeBTHWizard(platform::WParam, platform::LParam);
  platform::LResult OnSyncEnded(platform::WParam, platform::LParam);
  platform::LResult OnSyncHighlight(platform::WParam command, platform::LParam);
  platform::LResult OnSysCommand(platform::WParam command, platform::LParam);

  void buildWindow();
  void addTrayIcon();
  void rebuildTrayMenu();
  void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
  void registerDeviceNotifications();
  void rebuildMenuBar();
  void RefreshToolLists();
  void refreshSyncPanel();
  void showState();
  void PhoneNotReady();
  void PhoneReady(int kind, const std::string& model);
  void OnWizardConnected(int kind);
  void setSyncRunning(int toolNumber);

  // Launches the tool of a command; false when it was not started.
  bool LaunchTool(int command);
  // Starts the wizard: with the running check and no parameters, or in
  // security mode without the check.
  void LaunchWizard(bool userAsked);
  void LaunchSecurityWizard();
  void FreePhone();
  void checkSyncStarted(int toolNumber, const std::string& file);
  void OnAbout();
  void OnOption();
  void OnWizardOption();
  void OnHelp();
  void OnExit();
  void tellNotInstalled(const char* nameId);

  HubText m_text;
  std::string m_strConfigPath;
  GroupAccordion m_accordion{1};
  ClickGuard m_clickGuard;
  QPointer<QSystemTrayIcon> m_pTray;
  QMenu* m_pTrayMenu = nullptr;
  QMenuBar* m_pMenuBar = nullptr;
  QLabel* m_pStatusIcon = nullptr;
  QLabel* m_pStatusText = nullptr;
  QPushButton* m_pConnectButton = nullptr;
  std::array<QPushButton*, 3> m_pGroupHeaders{};
  std::array<QListWidget*, 3> m_pGroupLists{};
  QToolButton* m_pSyncNowButton = nullptr;
  QToolButton* m_pSyncoraButton = nullptr;
  int m_nHighlightedSync = 0;
  std::unique_ptr<platform::DeviceChangeMonitor> m_deviceMonitor;
  QSocketNotifier* m_pDeviceNotifier = nullptr;
};

}  // namespace orin::launcher
