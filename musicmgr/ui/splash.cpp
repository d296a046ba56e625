/*
 * Shows a borderless start-up picture and runs a local event loop until a timeout, a key or mouse
 * press anywhere in the program, or the window's destruction ends it.
 */
#include "splash.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "skin.h"

namespace orin::musicmgr {

CSplashWnd::CSplashWnd() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Splash");
  setFixedSize(450, 230);
  // Shown without activation so it does not take focus from the main window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void CSplashWnd::waitShown(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  // Installed on the application so presses in any window reach eventFilter, and removed once the
  // wait ends.
  qApp->installEventFilter(this);
  show();
  if (isVisible() && milliseconds > 0) {
    QTimer check;
    // The 20 ms poll ends the wait once eventFilter has hidden the picture.
    connect(&check, &QTimer::timeout, &loop, [&] {
      if (!isVisible()) loop.quit();
    });
    check.start(20);
    loop.exec();
  }
  qApp->removeEventFilter(this);
}

bool CSplashWnd::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: hide(); break;
    default: break;
  }
  // Returns false so the press still reaches its own target.
  return false;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(
      0, 0, Skin::render("splash", size(), SkinState::Normal, palette(), devicePixelRatioF()));
}

}  // namespace orin::musicmgr
