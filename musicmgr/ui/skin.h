#pragma once
// The program's own skin: SVG drawings recoloured from the palette, so each
// image reads on light and dark desktops and stays crisp at any scale.
// Image sets are named by the bitmap numbers the dialog's code uses; each
// number is one state (normal, hover, pressed, disabled) of one drawing.
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

namespace orin::musicmgr {

enum class SkinState { Normal, Hover, Pressed, Disabled };

// Bitmap numbers of the four-state image sets.
namespace skin_ids {
// play: 161 normal, 159 hover, 162 pressed, 160 disabled; pause alike.
inline constexpr int kPlay[4] = {161, 159, 162, 160};
inline constexpr int kPause[4] = {238, 239, 236, 237};
inline constexpr int kStop[4] = {170, 171, 172, 173};
inline constexpr int kPrev[4] = {174, 175, 176, 177};
inline constexpr int kNext[4] = {178, 179, 180, 181};
inline constexpr int kRandomOff[4] = {182, 183, 184, 185};
inline constexpr int kRandomOn[4] = {186, 187, 188, 189};
inline constexpr int kRepeat[3][4] = {
    {190, 191, 192, 193}, {194, 195, 196, 197}, {198, 199, 200, 201}};
// Status frames 0..5 and the paused image.
inline constexpr int kStatusFrames[6] = {354, 350, 351, 352, 353, 349};
inline constexpr int kStatusPaused = 373;
}  // namespace skin_ids

class Skin {
 public:
  // The drawing and state of a bitmap number; empty name when unknown.
  static QString drawingOf(int bitmapId, SkinState* state = nullptr);

  // The drawing rendered at size (logical pixels) for the device pixel
  // ratio, coloured from the palette.
  static QPixmap render(const QString& drawing, QSize size, SkinState state,
                        const QPalette& palette, qreal devicePixelRatio);
  static QPixmap bitmap(int bitmapId, QSize size, const QPalette& palette, qreal devicePixelRatio);
  // A library item image (0..6) or a row image (0..3) as an icon.
  static QIcon libraryIcon(int image, const QPalette& palette);
  static QIcon rowIcon(int image, const QPalette& palette);
  static QIcon appIcon();
  // The accent colour of the skin (the play marks, the filled gauges).
  static QColor accent(const QPalette& palette);
};

}  // namespace orin::musicmgr
