/*
 * Implements a slider that works out its thumb position from a SliderGeometry built from the
 * current widget size, with 2 px margins and a 14 px thumb. A press records a grab offset, each
 * move turns the pointer into a clamped thumb centre and then into a value, and the release posts
 * the final value through the Post callback with the control id. SetPos is ignored during a drag,
 * so outside updates cannot pull the thumb away from the pointer.
 */
#include "skin_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/start_rules.h"
#include "orin/platform/debug.h"
#include "skin.h"

namespace orin::musicmgr {

namespace {
constexpr int kThumb = 14;
constexpr int kMargin = 2;
void trace(const char* text) { platform::OutputDebugString(text); }
}  // namespace

// With a width of 118 and a range of 0..100, freeLength is 100 and firstCentre is 9, so position
// 50 gives centre 59 and positionAt(59) gives 50 back. The product is widened to long long before
// the division.
int SliderGeometry::centreOf(int position) const {
  const int range = maximum - minimum;
  // An empty range, or a widget too short for the thumb, puts the thumb at the first centre.
  if (range <= 0 || freeLength() <= 0) return firstCentre();
  return firstCentre() +
         static_cast<int>(static_cast<long long>(freeLength()) * (position - minimum) / range);
}

int SliderGeometry::positionAt(int pixel) const {
  const int range = maximum - minimum;
  if (range <= 0 || freeLength() <= 0) return minimum;
  // Exact in integers: a thumb placed for a position reads back the same.
  return minimum +
         static_cast<int>(static_cast<long long>(pixel - firstCentre()) * range / freeLength());
}

CSkinSlider::CSkinSlider(int controlId, Qt::Orientation orientation, Post post, QWidget* parent)
    : QAbstractSlider(parent), m_nControlId(controlId), m_post(std::move(post)) {
  setOrientation(orientation);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void CSkinSlider::SetPos(int position) {
  // The play position does not jump under a thumb the user is holding.
  if (!m_bDragging) setValue(position);
}

void CSkinSlider::EnableWindow(bool enable) {
  m_bEnable = enable;
  setEnabled(enable);
}

SliderGeometry CSkinSlider::geometryNow() const {
  return {kMargin,   kMargin,  kThumb, orientation() == Qt::Horizontal ? width() : height(),
          minimum(), maximum()};
}

int CSkinSlider::along(const QPointF& point) const {
  return static_cast<int>(orientation() == Qt::Horizontal ? point.x() : point.y());
}

void CSkinSlider::mousePressEvent(QMouseEvent* event) {
  trace("msg : OnLButtonDown enter");
  if (m_bLButtonBlock || !m_bEnable || event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  m_bDragging = true;
  setSliderDown(true);
  const int press = along(event->position());
  const int centre = geometryNow().centreOf(value());
  // A press within half a thumb (7 px) of the centre keeps that offset, so the thumb does not
  // jump; farther away the offset is 0 and the thumb centres on the pointer. At width 118 with
  // centre 59, a press at 62 gives offset 3 and no change, and a press at 90 gives offset 0 and
  // value 81.
  m_nGrabOffset = std::abs(press - centre) <= kThumb / 2 ? press - centre : 0;
  moveTo(press);
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bDragging || !m_bEnable) return;
  moveTo(along(event->position()));
}

void CSkinSlider::moveTo(int pointer) {
  const SliderGeometry g = geometryNow();
  // The upper bound is never below firstCentre, which keeps std::clamp's low ≤ high rule when the
  // widget is narrower than the thumb and margins.
  const int centre = std::clamp(pointer - m_nGrabOffset, g.firstCentre(),
                                std::max(g.firstCentre(), g.lastCentre()));
  // Skips setValue when the pixel centre has not changed, so moves within one pixel do not emit
  // value changes.
  if (centre == g.centreOf(value())) return;
  setValue(g.positionAt(centre));
  if (!m_bOnMoving) trace("msg : OnMouseMove : m_bOnMoving = TRUE");
  m_bOnMoving = true;
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event) {
  // The release is not gated on m_bLButtonBlock or on an earlier press; only a disabled slider or
  // another button is ignored.
  if (!m_bEnable || event->button() != Qt::LeftButton) return;
  m_bDragging = false;
  setSliderDown(false);
  update();
  if (m_post) m_post(WM_SLIDER_RELEASED, static_cast<uintptr_t>(m_nControlId), value());
  // Cleared after the post, so a handler that m_post runs synchronously still sees isMoving() as
  // true.
  m_bOnMoving = false;
  trace("msg : OnLButtonUp : m_bOnMoving = FALSE");
}

QSize CSkinSlider::sizeHint() const {
  return orientation() == Qt::Horizontal ? QSize(160, 20) : QSize(20, 160);
}

QSize CSkinSlider::minimumSizeHint() const {
  return orientation() == Qt::Horizontal ? QSize(40, 20) : QSize(20, 40);
}

void CSkinSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const SliderGeometry g = geometryNow();
  const bool horizontal = orientation() == Qt::Horizontal;
  const int cross = horizontal ? height() : width();
  const qreal mid = cross / 2.0;
  const int centre = g.centreOf(value());
  const QColor accent = m_bEnable ? Skin::accent(palette())
                                  : palette().color(QPalette::Disabled, QPalette::WindowText);
  QColor groove = palette().color(QPalette::WindowText);
  groove.setAlphaF(0.18);

  auto bar = [&](int from, int to) {
    return horizontal ? QRectF(from, mid - 2, to - from, 4) : QRectF(mid - 2, from, 4, to - from);
  };
  painter.setPen(Qt::NoPen);
  painter.setBrush(groove);
  // The faint groove spans every possible thumb centre, and the accent fill below runs from the
  // first centre to the current one.
  painter.drawRoundedRect(bar(g.firstCentre(), g.lastCentre()), 2, 2);
  painter.setBrush(accent);
  painter.drawRoundedRect(bar(g.firstCentre(), centre), 2, 2);

  const bool hot = m_bDragging || underMouse() || hasFocus();
  // The thumb radius is 7 px while dragged, hovered or focused, and 5 px otherwise.
  const qreal radius = hot ? kThumb / 2.0 : kThumb / 2.0 - 2;
  const QPointF c = horizontal ? QPointF(centre, mid) : QPointF(mid, centre);
  painter.setBrush(palette().color(QPalette::Base));
  painter.setPen(QPen(accent, 2));
  painter.drawEllipse(c, radius, radius);
}

}  // namespace orin::musicmgr
