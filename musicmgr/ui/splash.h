#pragma once
// The start-up picture: a 450 × 230 borderless window centred on the
// screen. Any key or mouse button pressed in the program closes it early.
#include <QWidget>

namespace orin::musicmgr {

class CSplashWnd : public QWidget {
  Q_OBJECT
 public:
  CSplashWnd();
  // Keeps the event loop turning for up to milliseconds, or until a key or
  // button press hides the picture.
  void waitShown(int milliseconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orin::musicmgr
