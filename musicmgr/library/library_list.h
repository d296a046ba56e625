#pragma once
// CLibraryList: the library pane's items and their rules. The main library
// and the user's categories come from the music database; the phone node,
// its memories and its playlists follow them. Each item carries its
// LibraryItem record. The view shows this model; tests call it directly.
#include <QAbstractListModel>
#include <QBasicTimer>
#include <QStringList>
#include <functional>
#include <vector>

#include "orin/shelfdb/records.h"
#include "transfer/phone_state.h"

namespace orin::musicmgr {

// Item images.
enum LibraryImage : int {
  kImageMainLibrary = 0,
  kImageLatest = 1,
  kImageCategory = 2,
  kImagePhoneConnected = 3,
  kImageMemory = 4,
  kImagePlaylist = 5,
  kImagePhoneDisconnected = 6,
};

inline constexpr int kMaxUserCategories = 100;
inline constexpr int TIMER_RENAME_ERROR = 100;

class CLibraryList : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int ImageRole = Qt::UserRole + 1;

  // What the list asks of the rest of the program.
  struct Hooks {
    // The song list shows the library; true when it loaded.
    std::function<bool(const QString& name, bool isPhone, bool isPlaylist)> refreshSongs;
    // The "add to category" menus are rebuilt from categoryNames().
    std::function<void()> categoriesChanged;
    // Renames a phone playlist; true when done.
    std::function<bool(const QString& oldName, const QString& newName)> renamePlaylist;
    // Names of the phone's playlists (without ".pls").
    std::function<QStringList()> phonePlaylistNames;
    // True while an in-place edit is open.
    std::function<bool()> isEditing;
    // The icon shown for an item image.
    std::function<QVariant(int image)> imageIcon;
  };

  CLibraryList(const PhoneState& phone, Hooks hooks, QObject* parent = nullptr);
  ~CLibraryList() override;

  // Fills the list from the database, then adds the phone items. False when
  // the database lists fewer than two categories.
  bool Create();

  int InsertLibrary(const QString& name, int image, int isFixed, int isPhone, int createInDb);
  int NewCategory(bool select);
  int RenameCategory(const QString& oldName, QString newName);
  // Asks for confirmation, then deletes the selected user category.
  void DeleteCategory();
  bool AddPhoneLibraries();
  // Removes the phone node, its memories and the playlists.
  void RemovePhoneLibraries();
  void InsertPlaylist(const QString& name);

  bool IsPhoneLibraryName(const QString& name) const;
  bool IsMainLibraryName(const QString& name) const;
  bool IsLatestLibraryName(const QString& name) const;

  // The item-changing rule: true when the selection may move to row (it
  // then has), false when it stays where it was.
  bool OnItemChanging(int row);
  // Selects by program; noReload keeps the song list as it is.
  void SelectItem(int row, bool noReload);
  // End of in-place editing of row with the typed text; false when the old
  // text stays (an error message follows after TIMER_RENAME_ERROR).
  bool OnEndLabelEdit(int row, const QString& typed);

  // True while a drag is under way: selecting does not reload songs.
  void setDropFactor(int factor) { m_nDropFactor = factor; }

  int selectedIndex() const { return m_nSelected; }
  int firstPhoneIndex() const { return m_nFirstPhone; }
  const QString& libName() const { return m_strLibName; }
  const QString& lastCreated() const { return m_strLastCreated; }
  const QStringList& categoryNames() const { return m_arrCategoryNames; }
  const LibraryItem* record(int row) const;
  QString itemText(int row) const;
  int itemImage(int row) const;
  int findText(const QString& text) const;
  bool isUserCategory(int row) const;

  // Error flags of the last failed rename or create.
  bool phoneNameError() const { return m_bPhoneNameError; }
  bool sameNameError() const { return m_bSameNameError; }
  bool playlistSameNameError() const { return m_bPlsSameNameError; }

  // QAbstractListModel
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The selection moved by program or by rule (the view follows).
  void selectionMoved(int row);
  // The song list now shows this library.
  void currentLibraryChanged(const QString& name);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Row {
    QString text;
    int image = 0;
    LibraryItem record;
  };

  bool insertRow(int position, Row row);
  void removeItem(int row);
  void recomputeFirstPhone();
  void notifyCategoriesChanged();
  void showRenameError();
  QString lang(const char* name) const;

  const PhoneState& m_phone;
  Hooks m_hooks;
  std::vector<Row> m_rows;
  int m_nSelected = -1;
  int m_nFirstPhone = -1;
  int m_nDropFactor = 0;
  bool m_bNoReload = false;
  QString m_strLibName;
  QString m_strLastCreated;
  QStringList m_arrCategoryNames;
  bool m_bPhoneNameError = false;
  bool m_bSameNameError = false;
  bool m_bPlsSameNameError = false;
  QBasicTimer m_renameErrorTimer;
};

}  // namespace orin::musicmgr
