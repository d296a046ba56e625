/*
 * Picks the screen under the window's frame centre, then the window's own screen, then the primary
 * screen, and reports that screen's available geometry.
 */
#include "Deskarea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int32_t DLL_GetWorkArea(const QWidget* window, QRect& workArea) {
  QScreen* screen = nullptr;
  if (window) {
    screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen) screen = window->screen();
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  workArea = screen->availableGeometry();
  return 1;
}
