#pragma once
// The main dialog's menu bar, built from the language texts. Each item sends
// its command identifier to the dialog's command dispatch.
#include <QMenuBar>
#include <functional>

namespace orin::musicmgr {

class MainMenu : public QMenuBar {
  Q_OBJECT
 public:
  using Dispatch = std::function<void(int command)>;
  MainMenu(Dispatch dispatch, QWidget* parent = nullptr);

  // Rebuilds the "add to category" submenu from the category names.
  void ReMakeMenuAddToCategory(const QStringList& names);
  // Sets an item's check mark and enabled state; false when no item has
  // the command.
  bool MenuCheck(int command, bool checked, bool enabled);
  QAction* action(int command) const;

 private:
  QAction* add(QMenu* menu, const char* text, int command, const QKeySequence& key = {});

  Dispatch m_dispatch;
  QMenu* m_addToCategory = nullptr;
};

}  // namespace orin::musicmgr
