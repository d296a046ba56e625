#pragma once
// The suite's skin colours, by the role each plays in the dialogs, in a
// light set and a dark set. The set follows the desktop's palette: dark when
// its window colour is dark.
#include <QColor>
#include <QPalette>
#include <QString>

namespace orin::common {

struct SkinPalette {
  bool dark = false;
  QColor window;          // dialog background
  QColor text;            // labels, buttons, check boxes
  QColor mutedText;       // disabled and secondary text
  QColor panel;           // framed panels and entry fields
  QColor panelBorder;     // the frame of a panel
  QColor alternatePanel;  // every other row of a list
  QColor border;          // buttons and entry fields
  QColor separator;       // rules between parts of a dialog, idle marks
  QColor accent;          // hover and default-button borders, selection
  QColor accentText;      // text on the accent colour
  QColor pressed;         // pressed and checked buttons
  QColor button;          // plain button face
  QColor buttonTop;       // the skinned button's gradient
  QColor buttonBottom;
  QColor buttonHoverBottom;
  QColor disabledBackground;
  QColor disabledBorder;
  QColor bannerTop;  // the banner's gradient
  QColor bannerBottom;
  QColor bannerText;
  QColor bannerSubtitle;
  QColor stripe;  // the gold line under a banner or status area, lit marks
  QColor error;
  QColor noticeBackground;
  QColor noticeBorder;
  QColor markedText;  // text picked out from its neighbours
  QColor artLine;     // pictures of phone and computer
  QColor artBody;
  QColor artScreen;
  QColor artAccent;  // the cable or radio waves between them
};

// Whether a palette is a dark theme's.
bool isDarkPalette(const QPalette& palette);
// a blended toward b by t (0 = a, 1 = b).
QColor blend(const QColor& a, const QColor& b, double t);

SkinPalette lightSkinPalette();
SkinPalette darkSkinPalette();
// The set for this desktop palette.
SkinPalette skinPaletteFor(const QPalette& desktop);
// The set for the application's current palette.
SkinPalette currentSkinPalette();

// A style sheet whose colours are written as @role (the member names above,
// e.g. "color: @mutedText;"), with each role replaced by the set's colour.
QString resolveSkinStyleSheet(const QString& sheet, const SkinPalette& skin);

// A widget palette with the colour roles taken from the skin, so that
// widgets the style sheets leave alone match the skinned ones.
QPalette skinnedWidgetPalette(const SkinPalette& skin);

}  // namespace orin::common
