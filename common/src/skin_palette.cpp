/*
 * Defines the light and dark colour sets of the skin and picks one by the lightness of the desktop
 * palette's window colour. It turns a colour set into a filled-in style sheet and into a widget
 * QPalette. resolveSkinStyleSheet replaces each @name found in kRoles with that colour.
 * skinnedWidgetPalette maps the same colours onto QPalette roles.
 */
#include "orin/common/skin_palette.h"

#include <QApplication>
#include <QRegularExpression>
#include <utility>

namespace orin::common {

namespace {

using Role = QColor SkinPalette::*;

// Name-to-member table for @name lookups; a name missing from it stays in the sheet as written.
constexpr std::pair<const char*, Role> kRoles[] = {
    {"window", &SkinPalette::window},
    {"text", &SkinPalette::text},
    {"mutedText", &SkinPalette::mutedText},
    {"panel", &SkinPalette::panel},
    {"panelBorder", &SkinPalette::panelBorder},
    {"alternatePanel", &SkinPalette::alternatePanel},
    {"border", &SkinPalette::border},
    {"separator", &SkinPalette::separator},
    {"accent", &SkinPalette::accent},
    {"accentText", &SkinPalette::accentText},
    {"pressed", &SkinPalette::pressed},
    {"button", &SkinPalette::button},
    {"buttonTop", &SkinPalette::buttonTop},
    {"buttonBottom", &SkinPalette::buttonBottom},
    {"buttonHoverBottom", &SkinPalette::buttonHoverBottom},
    {"disabledBackground", &SkinPalette::disabledBackground},
    {"disabledBorder", &SkinPalette::disabledBorder},
    {"bannerTop", &SkinPalette::bannerTop},
    {"bannerBottom", &SkinPalette::bannerBottom},
    {"bannerText", &SkinPalette::bannerText},
    {"bannerSubtitle", &SkinPalette::bannerSubtitle},
    {"stripe", &SkinPalette::stripe},
    {"error", &SkinPalette::error},
    {"noticeBackground", &SkinPalette::noticeBackground},
    {"noticeBorder", &SkinPalette::noticeBorder},
    {"markedText", &SkinPalette::markedText},
    {"artLine", &SkinPalette::artLine},
    {"artBody", &SkinPalette::artBody},
    {"artScreen", &SkinPalette::artScreen},
    {"artAccent", &SkinPalette::artAccent},
};

}  // namespace

bool isDarkPalette(const QPalette& palette) {
  // Lightness runs from 0 to 255; a window colour such as 0x1f242b, with lightness 37, counts as
  // dark.
  return palette.color(QPalette::Window).lightness() < 128;
}

// Mixes each channel linearly: t=0 gives a, t=1 gives b, and 0.5 gives the midpoint. Alpha is not
// mixed, so the result comes out opaque.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t);
}

// Every role named in kRoles is set here and in darkSkinPalette, so a sheet resolves the same way
// in both.
SkinPalette lightSkinPalette() {
  SkinPalette s;
  s.dark = false;
  s.window = QColor(0xf3f6fa);
  s.text = QColor(0x1d2733);
  s.mutedText = QColor(0x9aa5b1);
  s.panel = QColor(0xffffff);
  s.panelBorder = QColor(0xb9cbe3);
  s.alternatePanel = QColor(0xeef2f7);
  s.border = QColor(0x8ea6c4);
  s.separator = QColor(0xc9d6e6);
  s.accent = QColor(0x3b78c2);
  s.accentText = QColor(0xffffff);
  s.pressed = QColor(0xc2d6ef);
  s.button = QColor(0xe8eef5);
  s.buttonTop = QColor(0xffffff);
  s.buttonBottom = QColor(0xdfe8f3);
  s.buttonHoverBottom = QColor(0xcfe0f5);
  s.disabledBackground = QColor(0xeef1f5);
  s.disabledBorder = QColor(0xc7d0da);
  s.bannerTop = QColor(0x1f4e8c);
  s.bannerBottom = QColor(0x2f74c0);
  s.bannerText = QColor(0xffffff);
  s.bannerSubtitle = QColor(0xdce8f7);
  s.stripe = QColor(0xf2a91f);
  s.error = QColor(0xb3261e);
  s.noticeBackground = QColor(0xfff4dc);
  s.noticeBorder = QColor(0xf2c46b);
  s.markedText = QColor(50, 50, 255);
  s.artLine = QColor(0x2a3b55);
  s.artBody = QColor(0x3c4f6e);
  s.artScreen = QColor(0xbfe0ff);
  s.artAccent = QColor(0x2f74c0);
  return s;
}

// applySkin compares the dark flag set here to decide whether a theme change needs restyling.
SkinPalette darkSkinPalette() {
  SkinPalette s;
  s.dark = true;
  s.window = QColor(0x1f242b);
  s.text = QColor(0xe3e9f0);
  s.mutedText = QColor(0x7f8a98);
  s.panel = QColor(0x272d36);
  s.panelBorder = QColor(0x3c4858);
  s.alternatePanel = QColor(0x2b323c);
  s.border = QColor(0x51647c);
  s.separator = QColor(0x38424f);
  s.accent = QColor(0x5b9be6);
  s.accentText = QColor(0xffffff);
  s.pressed = QColor(0x2c4a70);
  s.button = QColor(0x313843);
  s.buttonTop = QColor(0x3a424e);
  s.buttonBottom = QColor(0x2d343e);
  s.buttonHoverBottom = QColor(0x32455e);
  s.disabledBackground = QColor(0x252a31);
  s.disabledBorder = QColor(0x343c47);
  s.bannerTop = QColor(0x16345c);
  s.bannerBottom = QColor(0x21548f);
  s.bannerText = QColor(0xffffff);
  s.bannerSubtitle = QColor(0xc4d6ec);
  s.stripe = QColor(0xe8a11e);
  s.error = QColor(0xff8a80);
  s.noticeBackground = QColor(0x3a3222);
  s.noticeBorder = QColor(0x8c6d2c);
  s.markedText = QColor(0x9a9aff);
  s.artLine = QColor(0x9cb0cc);
  s.artBody = QColor(0x4a5f80);
  s.artScreen = QColor(0xa6d2ff);
  s.artAccent = QColor(0x5b9be6);
  return s;
}

SkinPalette skinPaletteFor(const QPalette& desktop) {
  return isDarkPalette(desktop) ? darkSkinPalette() : lightSkinPalette();
}

// Reads QApplication's palette at call time, so it follows desktop theme changes.
SkinPalette currentSkinPalette() { return skinPaletteFor(QApplication::palette()); }

QString resolveSkinStyleSheet(const QString& sheet, const SkinPalette& skin) {
  // Role names are letters only, so in "@buttonTop;" the match ends before the semicolon.
  static const QRegularExpression kRole(QStringLiteral("@([A-Za-z]+)"));
  QString resolved;
  qsizetype done = 0;
  // Text between matches is copied unchanged; with the light set, "color: @text;" becomes "color:
  // #1d2733;".
  for (auto it = kRole.globalMatch(sheet); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    resolved += QStringView(sheet).mid(done, match.capturedStart() - done);
    // An unknown @word stays as written rather than vanishing.
    QString colour = match.captured(0);
    for (const auto& [name, role] : kRoles)
      if (match.capturedView(1) == QLatin1String(name)) colour = (skin.*role).name();
    resolved += colour;
    done = match.capturedEnd();
  }
  // Copies whatever follows the last match, or the whole sheet when nothing matched.
  resolved += QStringView(sheet).mid(done);
  return resolved;
}

QPalette skinnedWidgetPalette(const SkinPalette& skin) {
  // Only the roles set here are the widget's own; the rest still follow the
  // desktop.
  QPalette desktop;
  // Inactive gets the same colours as Active, so the dialog keeps its look when it loses focus.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    desktop.setColor(group, QPalette::Window, skin.window);
    desktop.setColor(group, QPalette::WindowText, skin.text);
    desktop.setColor(group, QPalette::Base, skin.panel);
    desktop.setColor(group, QPalette::AlternateBase, skin.alternatePanel);
    desktop.setColor(group, QPalette::Text, skin.text);
    desktop.setColor(group, QPalette::Button, skin.button);
    desktop.setColor(group, QPalette::ButtonText, skin.text);
    desktop.setColor(group, QPalette::Highlight, skin.accent);
    desktop.setColor(group, QPalette::HighlightedText, skin.accentText);
    desktop.setColor(group, QPalette::PlaceholderText, skin.mutedText);
    desktop.setColor(group, QPalette::ToolTipBase, skin.panel);
    desktop.setColor(group, QPalette::ToolTipText, skin.text);
  }
  // In the Disabled group, only the window colour is kept. Fields and buttons take
  // disabledBackground, and their text takes mutedText.
  desktop.setColor(QPalette::Disabled, QPalette::Window, skin.window);
  desktop.setColor(QPalette::Disabled, QPalette::Base, skin.disabledBackground);
  desktop.setColor(QPalette::Disabled, QPalette::Button, skin.disabledBackground);
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    desktop.setColor(QPalette::Disabled, role, skin.mutedText);
  return desktop;
}

}  // namespace orin::common
