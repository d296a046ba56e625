/*
 * Builds the bottom player bar and keeps its images and texts in step with the playing state it is
 * told about. The constructor creates the transport buttons, the two skinned sliders and the
 * status, title and time labels, then places them in three groups, with the centre group taking
 * the spare width. The show and set methods only repaint images, tool tips and accessible texts
 * and keep no playing state, so the caller must call them each time that state changes.
 */
#include "player_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "orin/common/program_text.h"
#include "skin.h"

namespace orin::musicmgr {

using common::LoadLangString;

PlayerBar::PlayerBar(CSkinSlider::Post post, QWidget* parent) : QWidget(parent) {
  setObjectName("PlayerBar");
  setAttribute(Qt::WA_StyledBackground);
  // The play button is 46 px, larger than the 34 px transport buttons and the 30 px random and
  // repeat toggles.
  m_prev = new CImageButton({34, 34}, LoadLangString("IDS_MENU_PLAY_PREV"), this);
  m_play = new CImageButton({46, 46}, LoadLangString("IDS_PLAYER_PLAY"), this);
  m_stop = new CImageButton({34, 34}, LoadLangString("IDS_MENU_PLAY_STOP"), this);
  m_next = new CImageButton({34, 34}, LoadLangString("IDS_MENU_PLAY_NEXT"), this);
  m_random = new CImageButton({30, 30}, LoadLangString("IDS_MENU_PLAY_RANDOM"), this);
  m_repeat = new CImageButton({30, 30}, LoadLangString("IDS_MENU_PLAY_REPEAT_ALL"), this);
  m_play->setObjectName("PlayButton");
  m_random->setObjectName("RandomButton");
  m_repeat->setObjectName("RepeatButton");
  m_prev->SetBitmaps(skin_ids::kPrev, false);
  m_stop->SetBitmaps(skin_ids::kStop, false);
  m_next->SetBitmaps(skin_ids::kNext, false);
  // Gives the play, random and repeat buttons their first images and texts, so these calls must
  // come after the buttons are created.
  showPlaying(false);
  showRandom(false);
  showRepeat(0);

  // Both sliders share the post callback, and the control id given here is what tells the owner
  // which slider was released.
  m_progress = new CSkinSlider(IDC_SLIDER_PROGRESS, Qt::Horizontal, post, this);
  m_progress->setObjectName("ProgressSlider");
  m_progress->SetRange(0, kProgressScale);
  m_progress->setAccessibleName(LoadLangString("IDS_MENU_PLAY"));
  m_volume = new CSkinSlider(IDC_SLIDER_VOLUME, Qt::Horizontal, post, this);
  m_volume->setObjectName("VolumeSlider");
  m_volume->SetRange(0, 100);
  m_volume->setFixedWidth(110);
  m_volume->setAccessibleName(LoadLangString("IDS_MENU_PLAY_VOLUME_UP"));

  m_status = new QLabel(this);
  m_status->setFixedSize(22, 22);
  m_title = new QLabel(this);
  m_title->setObjectName("PlayTitle");
  m_title->setMinimumWidth(120);
  m_elapsed = new QLabel("00:00", this);
  m_remaining = new QLabel("-00:00", this);
  for (QLabel* time : {m_elapsed, m_remaining}) {
    time->setObjectName("TimeText");
    // Sized for the widest expected text "-000:00" plus 4 px, so the labels keep their width as
    // the times change and the progress slider does not shift.
    time->setMinimumWidth(time->fontMetrics().horizontalAdvance("-000:00") + 4);
  }
  // Right-aligned so the elapsed time sits against the slider's left end.
  m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_volumeIcon = new QLabel(this);
  m_volumeIcon->setFixedSize(20, 20);
  m_volumeIcon->setPixmap(
      Skin::render("volume", {20, 20}, SkinState::Normal, palette(), devicePixelRatioF()));
  // Starts with the paused status image until playback is reported.
  setStatusImage(skin_ids::kStatusPaused);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  for (QWidget* w : {static_cast<QWidget*>(m_prev), static_cast<QWidget*>(m_play),
                     static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_next)})
    buttons->addWidget(w, 0, Qt::AlignVCenter);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  titleRow->addWidget(m_status);
  titleRow->addWidget(m_title, 1);
  auto* progressRow = new QHBoxLayout;
  progressRow->setSpacing(8);
  progressRow->addWidget(m_elapsed);
  progressRow->addWidget(m_progress, 1);
  progressRow->addWidget(m_remaining);
  auto* centre = new QVBoxLayout;
  centre->setSpacing(2);
  centre->addLayout(titleRow);
  centre->addLayout(progressRow);

  auto* right = new QHBoxLayout;
  right->setSpacing(4);
  right->addWidget(m_random);
  right->addWidget(m_repeat);
  right->addSpacing(10);
  right->addWidget(m_volumeIcon);
  right->addWidget(m_volume);

  // Buttons sit at the left, the title and progress column stretches in the middle, and the
  // toggles and volume sit at the right.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 8, 14, 8);
  layout->setSpacing(18);
  layout->addLayout(buttons);
  layout->addLayout(centre, 1);
  layout->addLayout(right);
}

void PlayerBar::showRandom(bool on) {
  m_random->SetBitmaps(on ? skin_ids::kRandomOn : skin_ids::kRandomOff, true);
  m_random->setAccessibleDescription(on ? LoadLangString("IDS_YES") : LoadLangString("IDS_NO"));
}

void PlayerBar::showRepeat(int mode) {
  static const char* const kNames[3] = {"IDS_MENU_PLAY_REPEAT_NONE", "IDS_MENU_PLAY_REPEAT_ONE",
                                        "IDS_MENU_PLAY_REPEAT_ALL"};
  // Any mode outside 0..2 falls back to 0, so 3 or -1 show the first repeat image and name and
  // neither table is read out of bounds.
  if (mode < 0 || mode > 2) mode = 0;
  m_repeat->SetBitmaps(skin_ids::kRepeat[mode], true);
  m_repeat->setToolTip(LoadLangString(kNames[mode]));
  m_repeat->setAccessibleDescription(LoadLangString(kNames[mode]));
}

void PlayerBar::showPlaying(bool playing) {
  // While playing, the button shows and names pause, which is what a press would do next.
  m_play->SetBitmaps(playing ? skin_ids::kPause : skin_ids::kPlay, true);
  const QString text = LoadLangString(playing ? "IDS_PLAYER_PAUSE" : "IDS_PLAYER_PLAY");
  m_play->setAccessibleName(text);
  m_play->setToolTip(text);
}

void PlayerBar::setStatusImage(int bitmapId) {
  // Rendered at 22 × 22 to fill the label's fixed size; Skin::bitmap picks both the drawing and
  // its state from the id.
  m_status->setPixmap(Skin::bitmap(bitmapId, {22, 22}, palette(), devicePixelRatioF()));
}

void PlayerBar::setTitle(const QString& title) { m_title->setText(title); }

void PlayerBar::setTimes(const QString& elapsed, const QString& remaining) {
  m_elapsed->setText(elapsed);
  m_remaining->setText(remaining);
}

}  // namespace orin::musicmgr
