#pragma once
// A push button drawn from a set of four skin images: normal, hover,
// pressed, disabled.
#include <QAbstractButton>
#include <array>

namespace orin::musicmgr {

class CImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  // size: the images' size in logical pixels; the button takes it.
  CImageButton(QSize size, const QString& accessibleName, QWidget* parent = nullptr);

  void SetBitmaps(int normal, int hover, int pressed, int disabled, bool redraw);
  void SetBitmaps(const int (&set)[4], bool redraw) {
    SetBitmaps(set[0], set[1], set[2], set[3], redraw);
  }
  const std::array<int, 4>& bitmaps() const { return m_bitmaps; }

  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QSize m_size;
  std::array<int, 4> m_bitmaps{};
};

}  // namespace orin::musicmgr
