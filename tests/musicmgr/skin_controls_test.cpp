// The skinned slider's geometry and mouse messages, and the image buttons.
#include <QMouseEvent>

#include "app/start_rules.h"
#include "qt_app.h"
#include "test_home.h"
#include "ui/image_button.h"
#include "ui/player_bar.h"
#include "ui/skin.h"
#include "ui/skin_slider.h"

namespace orin::test {
namespace {

using musicmgr::CSkinSlider;
using musicmgr::SliderGeometry;

// The free length is the track minus both ends and the thumb: 355 - 2 - 2 - 14 = 337. centreOf(0)
// is the start plus half the thumb, 2 + 7 = 9.
TEST(SliderGeometryTest, PositionsAndPixelsFollowTheTrackFormulas) {
  // start 2, end 2, thumb 14, track 337 + 18: free = 337.
  const SliderGeometry g{2, 2, 14, 355, 0, 337};
  EXPECT_EQ(g.freeLength(), 337);
  EXPECT_EQ(g.centreOf(0), 9);
  EXPECT_EQ(g.centreOf(337), 346);
  EXPECT_EQ(g.positionAt(9), 0);
  EXPECT_EQ(g.positionAt(346), 337);
  // When the free length equals the range, one pixel is one step, so every position round-trips
  // exactly.
  for (int position : {0, 1, 50, 168, 336, 337})
    EXPECT_EQ(g.positionAt(g.centreOf(position)), position);

  const SliderGeometry volume{2, 2, 14, 118, 0, 100};  // free 100
  // The free length is 118 - 18 = 100. That gives 9 + 50 = 59, and pixel 60 is 60 - 9 = 51.
  EXPECT_EQ(volume.centreOf(50), 59);
  EXPECT_EQ(volume.positionAt(60), 51);
  // The free length is 43 - 10 = 33, and the centre offset is 5. So 50 * 33 / 100 = 16.5, and (6 -
  // 5) * 100 / 33 = 3.03, each truncated.
  const SliderGeometry truncated{0, 0, 10, 43, 0, 100};  // free 33
  EXPECT_EQ(truncated.centreOf(50), 5 + 16);             // 16.5 truncated
  EXPECT_EQ(truncated.positionAt(6), 3);                 // 3.03 truncated
  // A range or track with no room never divides by zero.
  EXPECT_EQ((SliderGeometry{2, 2, 14, 10, 0, 100}).positionAt(30), 0);
  // In an empty range 5..5, the thumb rests at the start: 2 + 7 = 9.
  EXPECT_EQ((SliderGeometry{2, 2, 14, 200, 5, 5}).centreOf(5), 9);
}

class SliderTest : public HomeTest {
 protected:
  // The slider's callback records each message it posts, so tests can compare them with posts_.
  SliderTest()
      : app_(qtApp()),
        slider_(musicmgr::IDC_SLIDER_VOLUME, Qt::Horizontal,
                [this](uint32_t m, uintptr_t w, intptr_t l) {
                  posts_.push_back({m, w, l});
                }) {
    slider_.resize(118, 20);  // free length 100 for range 0..100
    slider_.SetRange(0, 100);
    slider_.SetPos(50);
  }
  // Mouse events are sent straight to the slider at y = 10. On release, no buttons are still held.
  void mouse(QEvent::Type type, int x) {
    QMouseEvent event(type, QPointF(x, 10), slider_.mapToGlobal(QPointF(x, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&slider_, &event);
  }
  struct Post {
    uint32_t message;
    uintptr_t w;
    intptr_t l;
    bool operator==(const Post&) const = default;
  };
  QApplication& app_;
  CSkinSlider slider_;
  std::vector<Post> posts_;
};

// A press 4 pixels right of the thumb centre (59) keeps offset 4 and does not move the thumb.
// Moving 20 pixels more puts the centre at 79, which is position 70.
TEST_F(SliderTest, PressOnTheThumbKeepsTheGrabOffsetWhileDragging) {
  const int centre = slider_.geometryNow().centreOf(50);  // 59
  mouse(QEvent::MouseButtonPress, centre + 4);
  EXPECT_EQ(slider_.grabOffset(), 4);
  EXPECT_EQ(slider_.GetPos(), 50);
  EXPECT_FALSE(slider_.isMoving());
  mouse(QEvent::MouseMove, centre + 4 + 20);
  EXPECT_EQ(slider_.GetPos(), 70);
  EXPECT_TRUE(slider_.isMoving());
  // Pointer positions past the track end clamp to the range maximum, 100.
  mouse(QEvent::MouseMove, 500);  // beyond the end
  EXPECT_EQ(slider_.GetPos(), 100);
  // Releasing ends the drag and posts one message carrying the control id and the final position.
  mouse(QEvent::MouseButtonRelease, 500);
  EXPECT_FALSE(slider_.isMoving());
  EXPECT_FALSE(slider_.isDragging());
  EXPECT_EQ(posts_,
            (std::vector<Post>{{musicmgr::WM_SLIDER_RELEASED, musicmgr::IDC_SLIDER_VOLUME, 100}}));
  EXPECT_NE(debugLog().find("msg : OnMouseMove : m_bOnMoving = TRUE"), std::string::npos);
  EXPECT_NE(debugLog().find("msg : OnLButtonUp : m_bOnMoving = FALSE"), std::string::npos);
}

TEST_F(SliderTest, PressBesideTheThumbMakesItJumpThere) {
  // Pixel 19 is off the thumb (59 ± 7) and is the centre of position 10, so the thumb jumps there
  // with no grab offset.
  mouse(QEvent::MouseButtonPress, 19);
  EXPECT_EQ(slider_.grabOffset(), 0);
  EXPECT_EQ(slider_.GetPos(), 10);
  mouse(QEvent::MouseMove, -40);  // beyond the start
  EXPECT_EQ(slider_.GetPos(), 0);
  mouse(QEvent::MouseButtonRelease, -40);
  EXPECT_EQ(posts_.back().l, 0);
}

TEST_F(SliderTest, PressAndReleaseWithoutMovingStillPostsThePosition) {
  const int centre = slider_.geometryNow().centreOf(50);
  mouse(QEvent::MouseButtonPress, centre);
  mouse(QEvent::MouseButtonRelease, centre);
  // Even a click that does not move the thumb posts the current position, 50.
  EXPECT_EQ(posts_,
            (std::vector<Post>{{musicmgr::WM_SLIDER_RELEASED, musicmgr::IDC_SLIDER_VOLUME, 50}}));
}

TEST_F(SliderTest, BlockedOrDisabledSliderIgnoresTheMouse) {
  // Both BlockInput(true) and a disabled window make the slider ignore presses. The position stays
  // at 50 and nothing is posted.
  slider_.BlockInput(true);
  mouse(QEvent::MouseButtonPress, 19);
  EXPECT_EQ(slider_.GetPos(), 50);
  EXPECT_FALSE(slider_.isDragging());
  slider_.BlockInput(false);
  slider_.EnableWindow(false);
  mouse(QEvent::MouseButtonPress, 19);
  mouse(QEvent::MouseButtonRelease, 19);
  EXPECT_EQ(slider_.GetPos(), 50);
  EXPECT_TRUE(posts_.empty());
}

TEST(ImageButtonTest, EachSetNamesOneDrawingInFourStates) {
  qtApp();
  musicmgr::CImageButton button({30, 30}, "Play");
  // One image set gives four bitmap ids, one for each drawing state.
  button.SetBitmaps(musicmgr::skin_ids::kPlay, true);
  EXPECT_EQ(button.bitmaps(), (std::array<int, 4>{161, 159, 162, 160}));
  EXPECT_EQ(button.size(), QSize(30, 30));
  musicmgr::SkinState state;
  const std::pair<int, musicmgr::SkinState> pause[] = {{238, musicmgr::SkinState::Normal},
                                                       {239, musicmgr::SkinState::Hover},
                                                       {236, musicmgr::SkinState::Pressed},
                                                       {237, musicmgr::SkinState::Disabled}};
  // The four pause ids name the same drawing, each in a different state.
  for (auto [id, expected] : pause) {
    EXPECT_EQ(musicmgr::Skin::drawingOf(id, &state), "pause");
    EXPECT_EQ(state, expected);
  }
  // Every image renders (a drawing that failed to load would be blank).
  for (int id : {161, 238, 170, 174, 178, 182, 186, 190, 194, 198, 354, 349, 373}) {
    // An image counts as drawn if any pixel has nonzero alpha. The scan stops at the first such
    // pixel.
    const QImage image = musicmgr::Skin::bitmap(id, {24, 24}, QPalette(), 1.0).toImage();
    bool drawn = false;
    for (int y = 0; y < 24 && !drawn; ++y)
      for (int x = 0; x < 24 && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << id;
  }
}

}  // namespace
}  // namespace orin::test
