#pragma once
// The song list pane: the songs of the library item chosen in the library
// list, loaded from the music database, sorted, filtered by the search, and
// the adding and removing of songs.
#include <QString>
#include <QTreeView>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orin/shelfdb/records.h"
#include "settings/app_settings.h"
#include "song_adder.h"
#include "song_folder_search.h"
#include "song_list_model.h"
#include "tag_record.h"

namespace orin::musicmgr {

class CSongList : public QTreeView {
  Q_OBJECT
 public:
  struct Hooks {
    // Language text by IDS_ name and the message box (the program's own when not set).
    std::function<QString(std::string_view name)> text;
    std::function<int(const QString& text, unsigned style)> message;  // the pressed button
    std::function<void(const QString& summary)> showSummary;
    std::function<void(bool isPhone)> phoneListShown;
    std::function<void(const SongInfo* song)> showNowPlaying;  // nullptr clears the display
    std::function<QString()> playerLibrary;                    // library the player plays from
    std::function<bool(const QString& name)> isPhoneLibraryName;
    // Rows of a phone memory or playlist; nothing when they cannot be listed.
    std::function<std::optional<std::vector<SongItem>>(const QString& name, bool isPlaylist)>
        phoneRows;
    std::function<int(const std::string& path)>
        measureSeconds;  // the player's measure (on a worker thread)
    // File and folder choosers (the standard dialogs when not set).
    std::function<QStringList()> chooseFiles;
    std::function<QString(const QString& startFolder)> chooseFolder;
  };

  // programFolder holds Tagsmith (ending in '/'); empty = the program's own folder.
  CSongList(AppSettings& settings, Hooks hooks, std::string programFolder = {},
            QWidget* parent = nullptr);
  ~CSongList() override;

  int RefreshItems(const QString& name, int isPhone, int isPlaylist, int isSearch);
  void AddItems(const QString& target, int mode);
  int AddFilesToLibrary(const std::vector<std::string>& paths, const QString& target, int showNow);
  // Adds the MP3 files below the folder behind a progress window that can be
  // cancelled; 1 when the database calls succeeded (also when cancelled).
  int AddFolderToLibrary(const QString& folder, const QString& target, int showNow);
  int DeleteSelected();
  void DeleteItems(const std::vector<std::string>& paths, int removeFromDb, int deleteFiles,
                   int all);
  void OnColumnClick(int column);
  void SelectAll(bool select);
  void UpdateInfoView();
  void SetImagePlayItem(const QString& path);
  // Opens the song information dialog for the current row; saved tags go to
  // the database and the row.
  void ShowSongInfo();
  // Stores tags saved in the song information dialog for the song of that path.
  int UpdateSongTags(const TagRecord& record);

  void setSearchText(const QString& text) { m_strSearch = text; }
  void setPhoneConnected(bool connected) { m_bPhoneConnected = connected; }
  const QString& libraryName() const { return m_strLibName; }
  bool isPhoneList() const { return m_bIsPhone; }
  uint32_t backgroundColor() const { return m_nBackground; }
  const LibraryItem& category() const { return m_category; }
  CSongListModel& listModel() { return m_model; }
  std::vector<int> selectedRows() const;

 private:
  QString lang(const char* name) const;
  int showMessage(const QString& text, unsigned style);
  QString mainName() const { return lang("IDS_LIB_MAIN"); }
  QString latestName() const { return lang("IDS_LIB_LATEST"); }
  SongAddContext addContext() const;
  std::vector<SongItem> itemsOf(std::vector<SongInfo> songs) const;
  void setupColumns();
  void applySort(SongSort sort, bool showArrow);
  void applyBackground(uint32_t color);
  int finishAdd(const SongAddResult& result, const QString& target, int showNow);
  void reportFailures(const SongAddResult& result);
  int runInBackground(const std::function<FolderSearchResult(const std::atomic<bool>&)>& collect,
                      const QString& target, int showNow);
  int playImage(bool ticked, bool playing) const;
  void waitForStoredOrder();

  AppSettings& m_settings;
  Hooks m_hooks;
  std::string m_programFolder;
  CSongListModel m_model;
  QString m_strLibName;
  bool m_bIsPhone = false;
  bool m_bIsPlaylist = false;
  bool m_bPhoneConnected = false;
  SongSort m_sort;
  LibraryItem m_category;
  QString m_strSearch;
  QString m_strPlaying;
  uint32_t m_nBackground = kPlainBackground;
  std::future<void> m_storingOrder;
};

}  // namespace orin::musicmgr
