#pragma once
// The player bar along the bottom: previous, play/pause, stop, next; the
// play animation and scrolling title; the position slider with elapsed and
// remaining time; volume; random and repeat.
#include <QWidget>

#include "image_button.h"
#include "skin_slider.h"

class QLabel;

namespace orin::musicmgr {

inline constexpr int IDC_SLIDER_VOLUME = 1229;
inline constexpr int IDC_SLIDER_PROGRESS = 1233;
inline constexpr int kProgressScale = 337;

class PlayerBar : public QWidget {
  Q_OBJECT
 public:
  PlayerBar(CSkinSlider::Post post, QWidget* parent = nullptr);

  CImageButton* playButton() const { return m_play; }
  CImageButton* stopButton() const { return m_stop; }
  CImageButton* prevButton() const { return m_prev; }
  CImageButton* nextButton() const { return m_next; }
  CImageButton* randomButton() const { return m_random; }
  CImageButton* repeatButton() const { return m_repeat; }
  CSkinSlider* volumeSlider() const { return m_volume; }
  CSkinSlider* progressSlider() const { return m_progress; }

  void showRandom(bool on);
  void showRepeat(int mode);
  void showPlaying(bool playing);
  void setStatusImage(int bitmapId);
  void setTitle(const QString& title);
  void setTimes(const QString& elapsed, const QString& remaining);

 private:
  CImageButton* m_prev;
  CImageButton* m_play;
  CImageButton* m_stop;
  CImageButton* m_next;
  CImageButton* m_random;
  CImageButton* m_repeat;
  CSkinSlider* m_progress;
  CSkinSlider* m_volume;
  QLabel* m_status;
  QLabel* m_title;
  QLabel* m_elapsed;
  QLabel* m_remaining;
  QLabel* m_volumeIcon;
};

}  // namespace orin::musicmgr
