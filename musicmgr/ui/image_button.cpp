/*
 * Paints a fixed-size button from one of four skin images, chosen by state, with a tinted round
 * halo on hover, press or focus. Enter and leave events only schedule a repaint, so the image
 * follows the mouse.
 */
#include "image_button.h"

#include <QPainter>

#include "skin.h"

namespace orin::musicmgr {

CImageButton::CImageButton(QSize size, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), m_size(size) {
  setFixedSize(size);
  setAccessibleName(accessibleName);
  setToolTip(accessibleName);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void CImageButton::SetBitmaps(int normal, int hover, int pressed, int disabled, bool redraw) {
  m_bitmaps = {normal, hover, pressed, disabled};
  setFixedSize(m_size);
  // repaint draws at once; update queues the paint for the event loop.
  if (redraw)
    repaint();
  else
    update();
}

void CImageButton::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

void CImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Index into m_bitmaps: disabled (3) wins over pressed (2), which wins over hover (1); normal is
  // 0.
  int which = 0;
  if (!isEnabled())
    which = 3;
  else if (isDown())
    which = 2;
  else if (underMouse())
    which = 1;
  if (which == 1 || which == 2 || hasFocus()) {
    QColor halo = Skin::accent(palette());
    // Pressed uses a stronger halo than hover or focus alone.
    halo.setAlphaF(which == 2 ? 0.22 : 0.12);
    painter.setPen(hasFocus() ? QPen(Skin::accent(palette()), 1.2) : Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // The image takes 72% of the button, so a 40x40 button shows a 29x29 image, centred.
  const QSize image = m_size * 0.72;
  const QPixmap pixmap = Skin::bitmap(m_bitmaps[which], image, palette(), devicePixelRatioF());
  painter.drawPixmap(QPointF((width() - image.width()) / 2.0, (height() - image.height()) / 2.0),
                     pixmap);
}

}  // namespace orin::musicmgr
