/*
 * Sets the program-wide light palette and adds a rule for checked buttons to a dialog's style
 * sheet. useSkinPalette replaces the application palette, so widgets that take their colours from
 * it afterwards use these colours. applySkinLook adds to whatever sheet the dialog already has
 * instead of replacing it.
 */
#include "skin_look.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace orin::syncora {

namespace {

const char* const kPageButtons = R"(
QPushButton:checked { background: #c2d6ef; border: 1px solid #3b78c2; font-weight: bold; }
)";

}  // namespace

void useSkinPalette() {
  // Starts from the current application palette, so roles not set here keep their values.
  QPalette palette = QApplication::palette();
  const QColor text(0x1d, 0x27, 0x33);
  palette.setColor(QPalette::Window, QColor(0xf3, 0xf6, 0xfa));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf7));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(0xe8, 0xee, 0xf5));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, QColor(0x3b, 0x78, 0xc2));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  // Disabled text in text areas, windows and buttons all take one grey, so it stays apart from the
  // dark normal text.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa5, 0xb1));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa5, 0xb1));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa5, 0xb1));
  QApplication::setPalette(palette);
}

// The rule is appended, so earlier rules stay in force; each call appends it again.
void applySkinLook(QWidget* dialog) { dialog->setStyleSheet(dialog->styleSheet() + kPageButtons); }

}  // namespace orin::syncora
