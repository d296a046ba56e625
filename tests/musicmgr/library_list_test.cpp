// The library list on a real vibo.db: order, naming, renaming, deleting,
// the phone's items while connected and disconnected.
#include "library/library_list.h"
#include "app/database_setup.h"
#include "commands/command_ids.h"
#include "orin/common/win_messages.h"
#include "vibo_fixture.h"

namespace orin::test {
namespace {

using musicmgr::CLibraryList;

// Each test starts from a fresh database in the program folder, and its hooks record what the list
// asks of the rest of the program instead of doing it.
class LibraryListTest : public ViboTest {
 protected:
  LibraryListTest() {
    // The database must exist before any DB_ call, because tests add categories before calling
    // make().
    EXPECT_TRUE(musicmgr::SetUpDatabase(dir()));
    // Each reload request is logged as the library name plus "|phone" and/or "|playlist" markers,
    // for example "Phone Memory|phone", so tests can compare loads_ with plain strings.
    hooks_.refreshSongs = [this](const QString& name, bool isPhone, bool isPlaylist) {
      loads_.push_back(name + (isPhone ? "|phone" : "") + (isPlaylist ? "|playlist" : ""));
      return true;
    };
    hooks_.categoriesChanged = [this] { ++menuRebuilds_; };
    // The list reads the phone's playlists from playlists_, and the rename hook edits that same
    // list, so a later check sees the new name.
    hooks_.phonePlaylistNames = [this] { return playlists_; };
    hooks_.renamePlaylist = [this](const QString& from, const QString& to) {
      // replaceInStrings replaces the old text inside every entry that contains it, so
      // "Favourites" becomes "Chill" and "Party" is left alone.
      playlists_.replaceInStrings(from, to);
      return true;
    };
  }

  // A failed Create is reported through EXPECT_TRUE, but the list is still returned so the test
  // can go on.
  std::unique_ptr<CLibraryList> make() {
    auto list = std::make_unique<CLibraryList>(phone_, hooks_);
    EXPECT_TRUE(list->Create());
    return list;
  }
  static QStringList texts(const CLibraryList& list) {
    QStringList all;
    for (int i = 0; i < list.rowCount(); ++i) all << list.itemText(i);
    return all;
  }
  // Names come back in database order: the two fixed entries first, then categories in the order
  // they were created, as the test at 142 shows.
  static std::vector<std::string> dbNames() {
    std::vector<std::string> names;
    DB_GetCategoryList(names);
    return names;
  }
  // Only phone_ changes here. The list sees the phone when it is created afterwards, or when its
  // phone rows are removed and added again.
  void connectPhone(bool external) {
    phone_.connected = true;
    phone_.modelName = "KX-900";
    phone_.hasExternalMemory = external;
  }

  musicmgr::PhoneState phone_;
  CLibraryList::Hooks hooks_;
  QStringList loads_;
  QStringList playlists_;
  int menuRebuilds_ = 0;
};

// The row order is the two fixed entries, then the categories, then the phone rows. With no phone
// there is one disconnected node, at index 2 + 2 = 4.
TEST_F(LibraryListTest, OrderWithoutAndWithAPhone) {
  DB_CreateCategory("Road Trip");
  DB_CreateCategory("Jazz");
  auto list = make();
  EXPECT_EQ(texts(*list), (QStringList{"Music Library", "Latest Songs", "Road Trip", "Jazz",
                                       "Phone  [Not connected]"}));
  EXPECT_EQ(list->itemImage(0), musicmgr::kImageMainLibrary);
  EXPECT_EQ(list->itemImage(2), musicmgr::kImageCategory);
  EXPECT_EQ(list->itemImage(4), musicmgr::kImagePhoneDisconnected);
  EXPECT_EQ(list->firstPhoneIndex(), 4);
  EXPECT_EQ(list->categoryNames(), (QStringList{"Road Trip", "Jazz"}));

  // The phone rows are rebuilt after connecting. With external memory, the node shows the model
  // name and gets two memory rows followed by the playlist.
  connectPhone(true);
  list->RemovePhoneLibraries();
  EXPECT_TRUE(list->AddPhoneLibraries());
  list->InsertPlaylist("Favourites");
  // The new NONAME000 goes after the last category and before the phone node, which moves every
  // phone row down by one.
  ASSERT_EQ(list->NewCategory(false), 1);
  EXPECT_EQ(texts(*list),
            (QStringList{"Music Library", "Latest Songs", "Road Trip", "Jazz", "NONAME000",
                         "Phone  [KX-900]", "Phone Memory", "Memory Card", "Favourites"}));
  EXPECT_EQ(list->libName(), "Phone Memory");  // the internal memory is selected
  EXPECT_EQ(loads_.back(), "Phone Memory|phone");
  // Row 8 is the playlist, and it is flagged as fixed and as a phone item.
  EXPECT_EQ(list->record(8)->isPlaylist, 1);
  EXPECT_EQ(list->record(8)->isFixed, 1);
  EXPECT_EQ(list->record(8)->isPhone, 1);
}

TEST_F(LibraryListTest, ACategoryListWithOneNameFailsCreation) {
  // The database is pointed at a file in a folder that does not exist, so reading the category
  // list fails.
  DB_SetDBFilename(home().file("other/missing.db"));  // no database: the call fails
  CLibraryList list(phone_, hooks_);
  EXPECT_FALSE(list.Create());
}

// NONAME000 and NONAME002 already exist, so the first free number is 001. After that 000 to 002
// are all taken, which leaves 003.
TEST_F(LibraryListTest, NewCategoriesFillTheFirstGapInTheirNumbers) {
  DB_CreateCategory("NONAME000");
  DB_CreateCategory("NONAME002");
  auto list = make();
  // With true, the new category is selected and becomes the shown library. At 140, false leaves
  // the selection alone.
  ASSERT_EQ(list->NewCategory(true), 1);
  EXPECT_EQ(list->lastCreated(), "NONAME001");
  EXPECT_EQ(list->libName(), "NONAME001");
  EXPECT_EQ(list->itemText(list->selectedIndex()), "NONAME001");
  ASSERT_EQ(list->NewCategory(false), 1);
  EXPECT_EQ(list->lastCreated(), "NONAME003");
  // New categories are added to the end of the database list; they are not sorted into their
  // numbered place.
  EXPECT_EQ(dbNames(), (std::vector<std::string>{"Music Library", "Latest Songs", "NONAME000",
                                                 "NONAME002", "NONAME001", "NONAME003"}));
}

TEST_F(LibraryListTest, RenameRules) {
  DB_CreateCategory("Road Trip");
  DB_CreateCategory("Jazz");
  connectPhone(false);
  auto list = make();
  list->InsertPlaylist("Favourites");
  list->SelectItem(2, true);

  // The cases run in order on the same row. Each one starts from whatever name the last successful
  // rename left.
  const struct {
    QString newName;
    int result;
    bool phoneError;
    bool sameError;
  } cases[] = {
      {"Road Trip", 1, false, false},     // the same text: nothing to do
      {" ", 0, false, false},             // empty after trimming
      {"Jazz", 0, false, true},           // another category's name
      {"Music Library", 0, false, true},  // the main library's
      {"Phone Memory", 0, true, false},   // a phone name while connected
      {"Favourites", 1, false, false},    // a playlist's name is free for a category
      {"  Long Drive \t", 1, false, false},
  };
  QString current = "Road Trip";
  for (const auto& c : cases) {
    EXPECT_EQ(list->RenameCategory(current, c.newName), c.result) << c.newName.toStdString();
    EXPECT_EQ(list->phoneNameError(), c.phoneError) << c.newName.toStdString();
    EXPECT_EQ(list->sameNameError(), c.sameError) << c.newName.toStdString();
    // A rename that succeeds stores the trimmed text, so "  Long Drive \t" becomes "Long Drive".
    // The same-name case returns 1 and changes nothing.
    if (c.result && c.newName.trimmed() != current) current = c.newName.trimmed();
    EXPECT_EQ(list->itemText(2), current);
  }
  EXPECT_EQ(current, "Long Drive");
  EXPECT_EQ(list->categoryNames(), (QStringList{"Long Drive", "Jazz"}));
  // Index 2 comes right after the two fixed entries. The rename replaces the name in place rather
  // than adding a new one.
  EXPECT_EQ(dbNames()[2], "Long Drive");

  // The main library cannot be renamed.
  list->SelectItem(0, true);
  // Row 0 is the main library, which is fixed, so its rename returns 0.
  EXPECT_EQ(list->RenameCategory("Music Library", "Everything"), 0);
}

TEST_F(LibraryListTest, PhoneNamesAreFreeWhileDisconnected) {
  DB_CreateCategory("Road Trip");
  auto list = make();
  list->SelectItem(2, true);
  // Phone row names are reserved only while the phone is connected.
  EXPECT_EQ(list->RenameCategory("Road Trip", "Phone Memory"), 1);
}

TEST_F(LibraryListTest, FailedInPlaceRenameRestoresTheNameAndReportsAfterTheEditEnds) {
  DB_CreateCategory("Road Trip");
  DB_CreateCategory("Jazz");
  bool editing = true;
  // While isEditing returns true, the error message is held back. Only the rejected text is
  // reverted right away.
  hooks_.isEditing = [&] { return editing; };
  auto list = make();
  list->SelectItem(2, true);
  // The next message box returns IDOK at once instead of waiting for a user.
  common::MessageBoxHook::setNextAnswer(common::IDOK);
  EXPECT_FALSE(list->setData(list->index(2), "Jazz", Qt::EditRole));
  EXPECT_EQ(list->itemText(2), "Road Trip");
  // The predicate is never true, so this just runs the event loop for 300 ms.
  pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(common::MessageBoxHook::lastRequest());  // still editing: not yet
  editing = false;
  // Once editing ends, the pending message is shown.
  ASSERT_TRUE(pumpUntil([] { return common::MessageBoxHook::lastRequest().has_value(); }));
  EXPECT_EQ(common::MessageBoxHook::lastRequest()->text, text("IDS_MSG_LIB_SAMENAME_ERROR"));
  EXPECT_EQ(common::MessageBoxHook::lastRequest()->style, common::MB_ICONEXCLAMATION);

  // A long name with control characters is kept on one line.
  EXPECT_TRUE(list->setData(list->index(2), QString(10000, u'a') + "\nb", Qt::EditRole));
  // The newline becomes a space, and the 10000-character name is not cut.
  EXPECT_EQ(list->itemText(2), QString(10000, u'a') + " b");
}

TEST_F(LibraryListTest, PlaylistRenameIsCheckedAgainstThePhonesPlaylists) {
  connectPhone(false);
  playlists_ = {"Favourites", "Party"};
  auto list = make();
  list->InsertPlaylist("Favourites");
  const int row = list->findText("Favourites");
  // The name is compared with the phone's playlists without regard to case, so "PARTY" clashes
  // with "Party".
  EXPECT_FALSE(list->OnEndLabelEdit(row, "PARTY"));
  EXPECT_TRUE(list->playlistSameNameError());
  EXPECT_TRUE(list->OnEndLabelEdit(row, "Chill"));
  EXPECT_EQ(list->itemText(row), "Chill");
  // On success, the rename hook changes only the matching entry on the phone.
  EXPECT_EQ(playlists_, (QStringList{"Chill", "Party"}));
}

TEST_F(LibraryListTest, DeleteAsksThenSelectsTheItemAbove) {
  DB_CreateCategory("Road Trip");
  DB_CreateCategory("Jazz");
  auto list = make();
  list->SelectItem(3, true);
  // Answering IDNO keeps all five rows.
  common::MessageBoxHook::setNextAnswer(common::IDNO);
  list->DeleteCategory();
  EXPECT_EQ(list->rowCount(), 5);
  EXPECT_EQ(common::MessageBoxHook::lastRequest()->text, text("IDS_MSG_LIB_DELETE"));

  const int rebuilds = menuRebuilds_;
  common::MessageBoxHook::setNextAnswer(common::IDYES);
  // Answering IDYES removes Jazz at row 3. The selection moves up to Road Trip, which is loaded,
  // and the menus are rebuilt.
  list->DeleteCategory();
  EXPECT_EQ(texts(*list),
            (QStringList{"Music Library", "Latest Songs", "Road Trip", "Phone  [Not connected]"}));
  EXPECT_EQ(list->selectedIndex(), 2);
  EXPECT_EQ(loads_.back(), "Road Trip");
  EXPECT_EQ(list->categoryNames(), QStringList{"Road Trip"});
  EXPECT_GT(menuRebuilds_, rebuilds);
  // Three names remain: the two fixed entries and Road Trip.
  EXPECT_EQ(dbNames().size(), 3u);

  // Fixed items are never deleted, and nothing is asked.
  common::MessageBoxHook::reset();
  // Rows 0 and 1 are the fixed entries, and row 3 is now the phone node.
  for (int row : {0, 1, 3}) {
    list->SelectItem(row, true);
    list->DeleteCategory();
  }
  EXPECT_EQ(list->rowCount(), 4);
  EXPECT_FALSE(common::MessageBoxHook::lastRequest());
}

TEST_F(LibraryListTest, SelectionRules) {
  DB_CreateCategory("Road Trip");
  auto list = make();
  loads_.clear();
  // True means the change was accepted. Only a real change of the shown library logs a reload.
  EXPECT_TRUE(list->OnItemChanging(2));
  EXPECT_EQ(loads_, QStringList{"Road Trip"});
  EXPECT_FALSE(list->OnItemChanging(2));   // already shown
  EXPECT_FALSE(list->OnItemChanging(3));   // the phone node
  EXPECT_FALSE(list->OnItemChanging(17));  // outside the list
  EXPECT_EQ(list->selectedIndex(), 2);
  // The true argument selects the row without calling refreshSongs.
  list->SelectItem(0, true);  // by program, without reloading
  EXPECT_EQ(list->libName(), "Music Library");
  EXPECT_EQ(loads_, QStringList{"Road Trip"});
  // With a drag in progress, the change is accepted but no songs are reloaded.
  list->setDropFactor(1);  // during a drag
  EXPECT_TRUE(list->OnItemChanging(2));
  EXPECT_EQ(loads_, QStringList{"Road Trip"});
}

TEST_F(LibraryListTest, TheHundredAndFirstCategoryIsRefused) {
  // The user categories are filled to kMaxUserCategories, so the dialog's new-category command
  // must refuse another one.
  for (int i = 0; i < musicmgr::kMaxUserCategories; ++i) DB_CreateCategory("C" + std::to_string(i));
  auto* dlg = openDialog();
  ASSERT_NE(dlg, nullptr);
  const int rows = dlg->libraryList().rowCount();
  // The limit message is answered at once with IDOK, and no row is added.
  common::MessageBoxHook::setNextAnswer(common::IDOK);
  dlg->OnCommand(musicmgr::ID_CAT_NEW);
  EXPECT_EQ(dlg->libraryList().rowCount(), rows);
  EXPECT_EQ(common::MessageBoxHook::lastRequest()->text, text("IDS_MSG_EXCEEDED_MAXLIBCOUNT"));
}

}  // namespace
}  // namespace orin::test
