#pragma once
// The skinned dialogs of the suite are drawn light whatever the desktop's
// theme; the program's lists, boxes and text areas take the same light
// colours so that they read as one window in a dark theme too, and the
// buttons that pick a page or view show which one is on.
class QWidget;

namespace orin::syncora {

// The light colours for the whole program (style sheets take their colours
// from the application's palette, not from a parent's).
void useSkinPalette();
// Marks the checked page and view buttons of a dialog.
void applySkinLook(QWidget* dialog);

}  // namespace orin::syncora
