#pragma once
// The skinned slider of the volume and the play position. The thumb follows
// the pointer with the offset at which it was grabbed; a release always
// posts WM_SLIDER_RELEASED (control id, position) to the owner, moved or not.
#include <QAbstractSlider>
#include <cstdint>
#include <functional>

namespace orin::musicmgr {

// Where the thumb's centre sits for a position, and the position a centre
// stands for, along the slider's axis.
struct SliderGeometry {
  int startMargin = 0;
  int endMargin = 0;
  int thumb = 0;
  int trackLength = 0;
  int minimum = 0;
  int maximum = 100;

  int freeLength() const { return trackLength - startMargin - endMargin - thumb; }
  int centreOf(int position) const;
  int positionAt(int pixel) const;
  int firstCentre() const { return startMargin + thumb / 2; }
  int lastCentre() const { return trackLength - endMargin - thumb / 2; }
};

class CSkinSlider : public QAbstractSlider {
  Q_OBJECT
 public:
  // post(message, wParam, lParam) delivers to the owning dialog.
  using Post = std::function<void(uint32_t, uintptr_t, intptr_t)>;

  CSkinSlider(int controlId, Qt::Orientation orientation, Post post, QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum) { setRange(minimum, maximum); }
  void SetPos(int position);
  int GetPos() const { return value(); }
  void EnableWindow(bool enable);
  void BlockInput(bool block) { m_bLButtonBlock = block; }

  bool isDragging() const { return m_bDragging; }
  bool isMoving() const { return m_bOnMoving; }
  int grabOffset() const { return m_nGrabOffset; }
  SliderGeometry geometryNow() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int along(const QPointF& point) const;
  void moveTo(int pointer);

  int m_nControlId;
  Post m_post;
  bool m_bEnable = true;
  bool m_bLButtonBlock = false;
  bool m_bDragging = false;
  bool m_bOnMoving = false;
  int m_nGrabOffset = 0;
};

}  // namespace orin::musicmgr
