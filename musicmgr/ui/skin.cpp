/*
 * Turns bitmap numbers and drawing names into pixmaps and icons: it loads SVG text from Qt
 * resources, puts palette colours into its placeholders and renders it at the requested device
 * pixel ratio. drawingOf maps a number to a drawing and a state, bitmap passes that pair to
 * render, and the icon helpers render each drawing at 1× and 2×. The SVG text is cached per name
 * for the program's life, so each resource is read only once.
 */
#include "skin.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "orin/common/skin_palette.h"

// Q_INIT_RESOURCE must be used outside any namespace, so it sits in this free function, which
// loadDrawing calls once.
static void initSkinResources() { Q_INIT_RESOURCE(skin); }

namespace orin::musicmgr {

namespace {

struct SetEntry {
  const int* ids;
  const char* drawing;
};

QString loadDrawing(const QString& name) {
  // The comma expression runs the resource registration only once, on the first load and before
  // any file is opened.
  static const bool resourcesReady = (initSkinResources(), true);
  (void)resourcesReady;
  static QHash<QString, QString> cache;
  if (auto it = cache.find(name); it != cache.end()) return *it;
  QFile file(":/vibo/" + name + ".svg");
  const QString text =
      file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  // A file that fails to open is cached as empty text as well, so it is not tried again.
  cache.insert(name, text);
  return text;
}

}  // namespace

QColor Skin::accent(const QPalette& palette) {
  return common::isDarkPalette(palette) ? QColor(0xff, 0x8a, 0x5c) : QColor(0xe0, 0x4f, 0x2a);
}

QString Skin::drawingOf(int id, SkinState* state) {
  using namespace skin_ids;
  static const SetEntry kSets[] = {{kPlay, "play"},          {kPause, "pause"},
                                   {kStop, "stop"},          {kPrev, "prev"},
                                   {kNext, "next"},          {kRandomOff, "random_off"},
                                   {kRandomOn, "random_on"}, {kRepeat[0], "repeat0"},
                                   {kRepeat[1], "repeat1"},  {kRepeat[2], "repeat2"}};
  // The index within a set is the state in enum order, so id 162 is kPlay[2] and gives "play" with
  // Pressed.
  for (const SetEntry& set : kSets) {
    for (int i = 0; i < 4; ++i) {
      if (set.ids[i] != id) continue;
      if (state) *state = static_cast<SkinState>(i);
      return set.drawing;
    }
  }
  if (state) *state = SkinState::Normal;
  // Status frames have only one state; id 351 is kStatusFrames[2] and gives "status2".
  for (int i = 0; i < 6; ++i) {
    if (kStatusFrames[i] == id) return QString("status%1").arg(i);
  }
  if (id == kStatusPaused) return "status_idle";
  return {};
}

QPixmap Skin::render(const QString& drawing, QSize size, SkinState state, const QPalette& palette,
                     qreal dpr) {
  QColor fg = palette.color(QPalette::WindowText);
  QColor accentColour = accent(palette);
  // Hover and Pressed draw the foreground in the accent colour, and Pressed also darkens the
  // accent with darker(125).
  if (state == SkinState::Hover || state == SkinState::Pressed) fg = accentColour;
  if (state == SkinState::Pressed) accentColour = accentColour.darker(125);
  QString svg = loadDrawing(drawing);
  svg.replace("{fg}", fg.name())
      .replace("{accent}", accentColour.name())
      .replace("{bg}", palette.color(QPalette::Base).name());
  // The buffer holds physical pixels: 20 × 20 at ratio 2 gives 40 × 40, which is painted back at
  // 20 × 20 logical pixels.
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(svg.toUtf8());
  // A missing or malformed drawing returns the cleared, fully transparent pixmap.
  if (!renderer.isValid()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (state == SkinState::Disabled) painter.setOpacity(0.35);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QPixmap Skin::bitmap(int id, QSize size, const QPalette& palette, qreal dpr) {
  SkinState state = SkinState::Normal;
  const QString drawing = drawingOf(id, &state);
  return render(drawing, size, state, palette, dpr);
}

QIcon Skin::libraryIcon(int image, const QPalette& palette) {
  static const char* const kDrawings[] = {"lib_main",     "lib_latest", "lib_category",
                                          "lib_phone_on", "lib_memory", "lib_playlist",
                                          "lib_phone_off"};
  // An index outside 0..6 gives a null icon and never reads past the table.
  if (image < 0 || image > 6) return {};
  QIcon icon;
  for (qreal dpr : {1.0, 2.0})
    icon.addPixmap(render(kDrawings[image], {24, 16}, SkinState::Normal, palette, dpr));
  return icon;
}

QIcon Skin::rowIcon(int image, const QPalette& palette) {
  static const char* const kDrawings[] = {"row_song", "row_playing", "row_paused", "row_missing"};
  if (image < 0 || image > 3) return {};
  QIcon icon;
  for (qreal dpr : {1.0, 2.0})
    icon.addPixmap(render(kDrawings[image], {16, 16}, SkinState::Normal, palette, dpr));
  return icon;
}

QIcon Skin::appIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) {
    icon.addPixmap(render("app", {size, size}, SkinState::Normal, QPalette(), 1.0));
  }
  return icon;
}

}  // namespace orin::musicmgr
