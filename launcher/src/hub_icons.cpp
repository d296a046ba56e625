/*
 * Renders the launcher's icons from SVG files in the compiled-in resources, substituting colour
 * placeholders before drawing. Tool and sync icons go through a per-process cache keyed by file
 * name and accent. Each cached icon holds normal, hover and disabled looks at three sizes. Status,
 * tray and application images are rendered anew at every call, with the glyph taken from the
 * palette's window-text colour where one is given.
 */
#include "hub_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "tool_catalogue.h"

// The icons are compiled into the launcher's static library, whose resource
// initialiser the linker would otherwise leave out.
static void initHubmateIcons() { Q_INIT_RESOURCE(icons); }

namespace orin::launcher {

namespace {

// Tile colours of the tools, readable with a white glyph on light and dark.
QColor toolAccent(int toolNumber) {
  // Unknown numbers fall to the default blue, matching toolFile's "connect" fallback.
  switch (toolNumber) {
    case kVaultkeep: return QColor(0x5b, 0x6b, 0x7d);
    case kFilebay: return QColor(0xc9, 0x8a, 0x12);
    case kPeoplebook: return QColor(0x2e, 0x8b, 0x57);
    case kTextbay: return QColor(0x2f, 0x74, 0xc0);
    case kMedley: return QColor(0xb8, 0x3b, 0x5e);
    case kVibo: return QColor(0x7b, 0x4f, 0xc4);
    case kPictor: return QColor(0x0f, 0x8b, 0x8d);
    case kWebhop: return QColor(0x1e, 0x6f, 0xa8);
    case kSyncwell: return QColor(0x2e, 0x8b, 0x57);
    case kSyncora: return QColor(0x5b, 0x6b, 0x7d);
    default: return QColor(0x1f, 0x5f, 0xa8);
  }
}

// Resource base names under :/hubmate/icons/; Syncwell's file is "syncnow".
const char* toolFile(int toolNumber) {
  switch (toolNumber) {
    case kVaultkeep: return "vaultkeep";
    case kFilebay: return "filebay";
    case kPeoplebook: return "peoplebook";
    case kTextbay: return "textbay";
    case kMedley: return "medley";
    case kVibo: return "vibo";
    case kPictor: return "pictor";
    case kWebhop: return "webhop";
    case kSyncwell: return "syncnow";
    case kSyncora: return "syncora";
    default: return "connect";
  }
}

QPixmap render(const char* name, const QColor& accent, const QColor& glyph, int size) {
  // The function-local static runs the resource initialiser exactly once, before the first file is
  // opened, even with several threads.
  static const bool loaded = (initHubmateIcons(), true);
  (void)loaded;
  QFile file(QStringLiteral(":/hubmate/icons/%1.svg").arg(QLatin1String(name)));
  file.open(QIODevice::ReadOnly);
  QByteArray svg = file.readAll();
  // The SVG text carries #ACCENT# and #GLYPH# markers that become "#rrggbb" colour names, e.g.
  // "#c98a12" for Filebay's accent.
  svg.replace("#ACCENT#", accent.name().toLatin1());
  svg.replace("#GLYPH#", glyph.name().toLatin1());
  QSvgRenderer renderer(svg);
  QPixmap pixmap(size, size);
  // Starts transparent so only the drawn shapes show on the tile or tray.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

QIcon tileIcon(const char* name, const QColor& accent) {
  // Drawn once: the tool lists are refilled at every change of the phone.
  static QHash<QString, QIcon> cache;
  // E.g. "filebay#c98a12"; Peoplebook and Syncwell share an accent but differ by name, so they get
  // separate entries.
  const QString key = QLatin1String(name) + accent.name();
  if (auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  QIcon icon;
  // Each size adds three looks; the disabled look ignores the accent and uses fixed greys.
  for (int size : {20, 40, 80}) {
    icon.addPixmap(render(name, accent, Qt::white, size), QIcon::Normal);
    icon.addPixmap(render(name, accent.lighter(125), Qt::white, size), QIcon::Active);
    icon.addPixmap(render(name, QColor(0xa7, 0xad, 0xb4), QColor(0xf4, 0xf5, 0xf6), size),
                   QIcon::Disabled);
  }
  cache.insert(key, icon);
  return icon;
}

}  // namespace

QIcon toolIcon(int toolNumber, const QPalette&) {
  return tileIcon(toolFile(toolNumber), toolAccent(toolNumber));
}

QIcon syncIcon(bool configuration, const QPalette&) {
  const int number = configuration ? kSyncora : kSyncwell;
  return tileIcon(toolFile(number), toolAccent(number));
}

QPixmap statusPixmap(int uiStatus, const QPalette& palette, int size) {
  const QColor glyph = palette.color(QPalette::WindowText);
  // Any status other than 2 or 3, including 1, draws the no-phone look.
  switch (uiStatus) {
    case 2: return render("status_usb", QColor(0x2e, 0x9b, 0x57), glyph, size);
    case 3: return render("status_link", QColor(0x2f, 0x84, 0xd0), glyph, size);
    default: return render("status_nophone", QColor(0xc8, 0x4b, 0x3c), glyph, size);
  }
}

QIcon trayIcon(bool phoneReady, const QPalette& palette) {
  // Trays draw on the panel's colour: the glyph takes the panel's text colour.
  const QColor glyph = palette.color(QPalette::WindowText);
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64})
    icon.addPixmap(phoneReady ? render("tray_ready", QColor(0x3c, 0xc0, 0x6f), glyph, size)
                              : render("tray_nophone", QColor(0xd0, 0x50, 0x40), glyph, size));
  return icon;
}

QIcon appIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(render("hubmate", {}, {}, size));
  return icon;
}

}  // namespace orin::launcher
