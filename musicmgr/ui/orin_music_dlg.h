#pragma once
// COrinMusicSWDlg: the music manager's main dialog. It wires the panes to
// the rule classes: the library list (left), the song list (right), the
// player bar (bottom), the phone box and the menu bar; it answers the
// program's window messages through its message map.
#include <QBasicTimer>
#include <QStatusBar>
#include <functional>
#include <memory>
#include <string>

#include "library/library_list.h"
#include "orin/common/orin_base_dialog.h"
#include "settings/app_settings.h"
#include "transfer/phone_state.h"

class QLabel;
class QSplitter;

namespace orin::musicmgr {

class CSongList;
class CSplashWnd;
class LibraryPane;
class MainMenu;
class PlayerBar;
class SongPane;

inline constexpr int TIMER_AGENT_TERMINATE = 200;

class COrinMusicSWDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  struct Options {
    std::string programDir;
    int splashMilliseconds = 1000;
  };

  COrinMusicSWDlg(AppSettings& settings, Options options, QWidget* parent = nullptr);
  ~COrinMusicSWDlg() override;

  // The start-up sequence; false after a failure (its message, if any, has
  // been shown) and the dialog must not be shown.
  bool OnInitDialog();

  // Runs a command of the menus or buttons.
  void OnCommand(int command);

  CLibraryList& libraryList() { return *m_pLibraryList; }
  LibraryPane* libraryPane() const { return m_pLibraryPane; }
  SongPane* songPane() const { return m_pSongPane; }
  CSongList* songList() const { return m_pSongList; }
  PlayerBar* playerBar() const { return m_pPlayerBar; }
  MainMenu* mainMenu() const { return m_pMainMenu; }
  const PhoneState& phoneState() const { return m_phone; }
  const std::string& productDir() const { return m_strProductDir; }
  const std::string& helpPath() const { return m_strHelpPath; }
  bool splashShown() const { return m_pSplash != nullptr; }
  // Number of times the settings were saved (the shutdown runs once).
  int shutdownCount() const { return m_nShutdowns; }

  void reject() override;
  void done(int result) override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void themeChanged() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  using LResult = platform::LResult;
  using WParam = platform::WParam;
  using LParam = platform::LParam;

  LResult OnCheckInstanceMsg(WParam, LParam);
  LResult OnShowNotice(WParam, LParam);
  LResult OnAgentNotice(WParam, LParam);
  LResult OnSliderReleased(WParam, LParam);
  LResult OnSliderNotice(WParam, LParam);

  void createControls();
  void placeWindow();
  void applyPlayerSettings();
  void applyStyle();
  void hideSplash();
  void refreshCommandStates();
  void createSongList();
  bool refreshSongs(const QString& name, bool isPhone, bool isPlaylist);
  void ReMakeMenuAddToCategory();
  void newCategory();
  void renameCategory();
  void showLatestSongsOptions();
  void toggleConnect(int argument);
  void toggleRandom();
  void cycleRepeat();
  void setRepeat(int mode);
  void OnDestroy();
  WindowRect currentWindowRect() const;
  bool phoneOperationRunning() const { return false; }

  AppSettings& m_settings;
  Options m_options;
  PhoneState m_phone;
  std::unique_ptr<CLibraryList> m_pLibraryList;
  std::unique_ptr<CSplashWnd> m_pSplash;
  LibraryPane* m_pLibraryPane = nullptr;
  SongPane* m_pSongPane = nullptr;
  CSongList* m_pSongList = nullptr;
  PlayerBar* m_pPlayerBar = nullptr;
  MainMenu* m_pMainMenu = nullptr;
  QLabel* m_pSummary = nullptr;
  std::string m_strProductDir;
  std::string m_strHelpPath;
  QBasicTimer m_agentTimer;
  bool m_bDestroyed = false;
  int m_nShutdowns = 0;
};

}  // namespace orin::musicmgr
