/*
 * Supplies two palettes for GUI tests: the light one is taken from the current style and the dark
 * one is set role by role. Screenshots of widgets are saved only when ORIN_SCREENSHOT_DIR names a
 * folder.
 */
#pragma once
// Light and dark desktop palettes for GUI tests, and screenshots for a
// person to look at: with ORIN_SCREENSHOT_DIR set, save() writes a widget
// there as NAME.png.
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace orin::test {

// Needs the QApplication to exist, as it asks the application style.
inline QPalette lightDesktopPalette() { return QApplication::style()->standardPalette(); }

// Roles not set here keep the values of a default QPalette.
inline QPalette darkDesktopPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
  p.setColor(QPalette::WindowText, QColor(0xe6, 0xe8, 0xeb));
  p.setColor(QPalette::Base, QColor(0x1f, 0x21, 0x24));
  p.setColor(QPalette::AlternateBase, QColor(0x2f, 0x32, 0x36));
  p.setColor(QPalette::Text, QColor(0xe6, 0xe8, 0xeb));
  p.setColor(QPalette::Button, QColor(0x36, 0x39, 0x3e));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe8, 0xeb));
  p.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x53));
  p.setColor(QPalette::Midlight, QColor(0x40, 0x43, 0x48));
  p.setColor(QPalette::Mid, QColor(0x26, 0x28, 0x2b));
  p.setColor(QPalette::Dark, QColor(0x1b, 0x1c, 0x1f));
  p.setColor(QPalette::Shadow, QColor(0x0f, 0x10, 0x11));
  p.setColor(QPalette::Highlight, QColor(0x3b, 0x78, 0xc2));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // These lines set only the Disabled group, giving disabled text its own color.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x84, 0x8a));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x84, 0x8a));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x84, 0x8a));
  return p;
}

inline bool screenshotsWanted() {
  const char* dir = std::getenv("ORIN_SCREENSHOT_DIR");
  // An empty value counts as unset.
  return dir && *dir;
}

inline void saveScreenshot(QWidget& widget, const std::string& name) {
  if (!screenshotsWanted()) return;
  // Pending events are handled first, so layout and painting are up to date when the widget is
  // grabbed.
  QCoreApplication::processEvents();
  // The folder is not created here, and a failed save is ignored.
  widget.grab().save(QString::fromStdString(std::string(std::getenv("ORIN_SCREENSHOT_DIR")) + "/" +
                                            name + ".png"));
}

}  // namespace orin::test
