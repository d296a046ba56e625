/*
 * Builds the menu bar from language texts and sends every item to one dispatch callback by its
 * command identifier. Each action also stores that identifier as data, so action() can find it
 * again. Items are made through add(), which connects triggered to the dispatch and sets
 * window-wide shortcuts. ReMakeMenuAddToCategory rebuilds the "add to category" submenu, numbering
 * the categories from ID_CATEGORY_FIRST. MenuCheck uses action() to set check marks and enabled
 * state.
 */
#include "main_menu.h"

#include "command_ids.h"
#include "orin/common/program_text.h"

namespace orin::musicmgr {

using common::LoadLangString;

MainMenu::MainMenu(Dispatch dispatch, QWidget* parent)
    : QMenuBar(parent), m_dispatch(std::move(dispatch)) {
  setObjectName("MainMenu");
  QMenu* category = addMenu(LoadLangString("IDS_MENU_CAT_MANAGE"));
  add(category, "IDS_MENU_CAT_NEW", ID_CAT_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
  add(category, "IDS_MENU_CAT_RENAME", ID_CAT_RENAME);
  add(category, "IDS_MENU_CAT_DELETE", ID_CAT_DELETE, QKeySequence(Qt::CTRL | Qt::Key_Delete));
  category->addSeparator();
  m_addToCategory = category->addMenu(LoadLangString("IDS_MENU_CAT_ADD_WITH_FILES"));
  // Built with no names, so before any category is known the submenu holds just a separator and
  // the "new category with files" item.
  ReMakeMenuAddToCategory({});
  category->addSeparator();
  add(category, "IDS_MENU_CAT_EXIT", ID_CAT_EXIT, QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* play = addMenu(LoadLangString("IDS_MENU_PLAY"));
  add(play, "IDS_MENU_PLAY_RANDOM", ID_PLAY_RANDOM)->setCheckable(true);
  play->addSeparator();
  // Nothing here makes the three repeat items exclusive; each check mark is set on its own, for
  // example through MenuCheck.
  for (auto [text, command] : {std::pair{"IDS_MENU_PLAY_REPEAT_NONE", ID_PLAY_REPEAT_NONE},
                               std::pair{"IDS_MENU_PLAY_REPEAT_ALL", ID_PLAY_REPEAT_ALL},
                               std::pair{"IDS_MENU_PLAY_REPEAT_ONE", ID_PLAY_REPEAT_ONE}})
    add(play, text, command)->setCheckable(true);

  QMenu* transfer = addMenu(LoadLangString("IDS_MENU_TRANS"));
  add(transfer, "IDS_MENU_TRANS_CONNECT", ID_TRANS_CONNECT);

  QMenu* option = addMenu(LoadLangString("IDS_MENU_OPTION"));
  add(option, "IDS_LATESTOPT_POPTITLE", ID_OPTION_LATEST_SONGS);

  QMenu* help = addMenu(LoadLangString("IDS_MENU_HELP"));
  add(help, "IDS_MENU_HELP_HELP", ID_HELP_HELP, QKeySequence(Qt::Key_F1));
}

QAction* MainMenu::add(QMenu* menu, const char* text, int command, const QKeySequence& key) {
  QAction* action = menu->addAction(LoadLangString(text));
  action->setData(command);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    // WindowShortcut makes the key work anywhere in the dialog's window, not only while the menu
    // is open.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(action, &QAction::triggered, this, [this, command] { m_dispatch(command); });
  return action;
}

void MainMenu::ReMakeMenuAddToCategory(const QStringList& names) {
  m_addToCategory->clear();
  for (int i = 0; i < names.size(); ++i) {
    // Example: the third name gets ID_CATEGORY_FIRST + 2.
    const int command = ID_CATEGORY_FIRST + i;
    QAction* action = m_addToCategory->addAction(names[i]);
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { m_dispatch(command); });
  }
  // The separator and the fixed item come after the names; clear() at the start removes them along
  // with the old names.
  m_addToCategory->addSeparator();
  add(m_addToCategory, "IDS_MENU_CAT_NEW_WITH_FILES_1", ID_CAT_NEW_WITH_FILES);
}

QAction* MainMenu::action(int command) const {
  // Searches two levels below the bar: each top menu's items and their submenus' items. Deeper
  // menus are not searched.
  for (QAction* top : actions()) {
    if (!top->menu()) continue;
    for (QAction* item : top->menu()->actions()) {
      if (item->data().toInt() == command) return item;
      if (item->menu()) {
        for (QAction* sub : item->menu()->actions())
          if (sub->data().toInt() == command) return sub;
      }
    }
  }
  return nullptr;
}

// An unknown command changes nothing.
bool MainMenu::MenuCheck(int command, bool checked, bool enabled) {
  QAction* item = action(command);
  if (!item) return false;
  item->setChecked(checked);
  item->setEnabled(enabled);
  return true;
}

}  // namespace orin::musicmgr
