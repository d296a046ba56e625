/*
 * Builds the application style sheet from a palette. Ten colours are worked out once and placed
 * into a fixed sheet whose selectors match the object names the panes set, such as PlayerBar,
 * SongList and SearchField. The colours are fixed in the returned text, so a palette change needs
 * a fresh call.
 */
#include "vibo_style.h"

#include "orin/common/skin_palette.h"
#include "skin.h"

namespace orin::musicmgr {

using common::blend;

QString viboStyleSheet(const QPalette& p) {
  const QColor window = p.color(QPalette::Window);
  const QColor base = p.color(QPalette::Base);
  const QColor text = p.color(QPalette::WindowText);
  const QColor accent = Skin::accent(p);
  const bool dark = common::isDarkPalette(p);
  // The derived tones use blend, with weights that differ between dark and light palettes; the
  // weights for the accent-tinted selection and hover differ most.
  const QColor sidebar = blend(window, text, dark ? 0.04 : 0.025);
  const QColor line = blend(window, text, dark ? 0.18 : 0.14);
  const QColor muted = blend(text, window, 0.4);
  const QColor selection = blend(base, accent, dark ? 0.32 : 0.18);
  // Hover uses a smaller accent weight than selection, so hovered rows look lighter than selected
  // ones.
  const QColor hover = blend(base, accent, dark ? 0.14 : 0.07);

  // The placeholders stand for %1 window, %2 sidebar, %3 line, %4 text, %5 muted, %6 accent, %7
  // selection, %8 hover, %9 base and %10 the darker accent. The dialog is named in both plain and
  // namespaced form, because Qt style sheets write namespace separators as "--".
  return QString(R"(
COrinMusicSWDlg, orin--musicmgr--COrinMusicSWDlg { background: %1; }
QWidget#LibraryPane { background: transparent; }
QListView#LibraryList {
  background: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; outline: 0;
  color: %4;
}
QListView#LibraryList::item { padding: 4px 6px; border-radius: 6px; margin: 1px 0; }
QListView#LibraryList::item:hover { background: %8; }
QListView#LibraryList::item:selected { background: %7; color: %4; }
QWidget#PhoneBox { background: %2; border: 1px solid %3; border-radius: 8px; }
QLabel#PhoneTitle { font-weight: bold; color: %4; }
QLabel#GaugeText, QLabel#TimeText { color: %5; }
QLabel#Summary { color: %5; padding: 2px 8px; }
QLabel#LibraryTitle { font-weight: bold; font-size: 17px; color: %4; }
QProgressBar { border: none; border-radius: 3px; background: %3; }
QProgressBar::chunk { border-radius: 3px; background: %6; }
QTreeView#SongList {
  background: %9; alternate-background-color: %2; border: 1px solid %3; border-radius: 8px;
  color: %4; outline: 0; selection-background-color: %7; selection-color: %4;
}
QTreeView#SongList::item { padding: 3px 4px; }
QHeaderView::section {
  background: %2; color: %5; border: none; border-bottom: 1px solid %3;
  padding: 5px 6px; font-weight: bold;
}
QLineEdit#SearchField { border: 1px solid %3; border-radius: 14px; padding: 4px 12px; background: %9; color: %4; }
QLineEdit#SearchField:focus { border-color: %6; }
QWidget#PlayerBar { background: %2; border-top: 1px solid %3; }
QLabel#PlayTitle { font-weight: bold; color: %4; }
QPushButton {
  border: 1px solid %3; border-radius: 6px; padding: 5px 12px; background: %9; color: %4;
}
QPushButton:hover { border-color: %6; background: %8; }
QPushButton:pressed { background: %7; }
QPushButton:disabled { color: %5; background: %2; }
QPushButton#ConnectButton { background: %6; color: white; border-color: %6; font-weight: bold; }
QPushButton#ConnectButton:hover { background: %10; }
QMenuBar { background: %1; color: %4; border-bottom: 1px solid %3; }
QMenuBar::item { padding: 5px 10px; background: transparent; }
QMenuBar::item:selected { background: %8; border-radius: 4px; }
QMenu { background: %9; color: %4; border: 1px solid %3; padding: 4px; }
QMenu::item { padding: 5px 26px 5px 22px; border-radius: 4px; }
QMenu::item:selected { background: %7; }
QMenu::item:disabled { color: %5; }
QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }
QStatusBar { background: %1; color: %5; border-top: 1px solid %3; }
QSplitter::handle { background: transparent; }
)")
      .arg(window.name(), sidebar.name(), line.name(), text.name(), muted.name(), accent.name(),
           selection.name(), hover.name(), base.name(), accent.darker(115).name());
}

}  // namespace orin::musicmgr
