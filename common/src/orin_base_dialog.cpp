/*
 * Base dialog for the suite. It applies a skin, which is a style sheet whose @role names are
 * filled in from the light or dark palette that matches the desktop. It also draws an optional
 * gradient banner with a title and subtitle, and gives the dialog a message map. Handlers in
 * messageMap_ run straight from sendMessage, later on the GUI thread from postMessage, or from
 * messages sent to the window title once registerWindow has made a bridge. leaveSkin clears
 * skinned_; after that, applySkin does nothing and event() only passes desktop palette changes on
 * to themeChanged.
 */
#include "orin/common/orin_base_dialog.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <utility>
#include <vector>

#include "orin/common/win_messages.h"

// Q_INIT_RESOURCE has to be called outside any namespace, so this free helper loads the
// common_skin resources, such as the tick image the sheet uses.
static void initCommonSkin() { Q_INIT_RESOURCE(common_skin); }

namespace orin::common {

namespace {

// Colours are the skin palette's roles (see skin_palette.h).
const char* const kSkinStyleSheet = R"(
QDialog { background: @window; }
QLabel { color: @text; }
QPushButton { min-width: 76px; min-height: 24px; padding: 3px 14px; }
QToolButton { padding: 3px 8px; }
QPushButton, QToolButton {
  border: 1px solid @border; border-radius: 4px; color: @text;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop, stop:1 @buttonBottom);
}
QPushButton:hover, QToolButton:hover {
  border-color: @accent;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop, stop:1 @buttonHoverBottom);
}
QPushButton:pressed, QToolButton:pressed { background: @pressed; }
QPushButton:checked, QToolButton:checked { background: @pressed; border: 1px solid @accent; }
QPushButton:default { border: 2px solid @accent; }
QPushButton:disabled, QToolButton:disabled { color: @mutedText; border-color: @disabledBorder; background: @disabledBackground; }
QLineEdit { border: 1px solid @border; border-radius: 3px; padding: 3px; background: @panel; color: @text; }
QLineEdit:disabled { background: @disabledBackground; color: @mutedText; }
QRadioButton, QCheckBox { color: @text; spacing: 8px; }
QRadioButton:disabled, QCheckBox:disabled, QLabel:disabled { color: @mutedText; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid @border; background: @panel; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @accent; }
QCheckBox::indicator:checked { background: @accent; border-color: @accent; image: url(:/orin/common/tick.svg); }
QRadioButton::indicator:checked {
  border-color: @accent;
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @accent, stop:0.5 @accent, stop:0.6 @panel, stop:1 @panel);
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: @disabledBorder; background: @disabledBackground; }
QCheckBox::indicator:checked:disabled { background: @mutedText; border-color: @mutedText; }
QRadioButton::indicator:checked:disabled {
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @mutedText, stop:0.5 @mutedText, stop:0.6 @disabledBackground, stop:1 @disabledBackground);
}
QMenuBar { background: @window; color: @text; }
QMenuBar::item { padding: 4px 8px; background: transparent; }
QMenuBar::item:selected { background: @pressed; border-radius: 3px; }
QPlainTextEdit, QTextEdit { border: 1px solid @panelBorder; border-radius: 3px; background: @panel; color: @text; }
)";

// Height of the coloured stripe along the banner's bottom edge; it lies inside bannerHeight_.
constexpr int kStripeHeight = 3;

}  // namespace

COrinBaseDialog::COrinBaseDialog(QWidget* parent)
    : QDialog(parent), fonts_(systemUiFonts()), skinSheets_(QString::fromLatin1(kSkinStyleSheet)) {
  // The static runs the resource set-up once per process, however many dialogs are made.
  static const bool skinReady = (initCommonSkin(), true);
  (void)skinReady;
  setFont(normalFont());
  // true forces the first styling whatever skin_ holds at this point.
  applySkin(true);
  // MessageMap keeps one handler per message, so adding another WM_SYSCOMMAND handler would
  // replace this one.
  messageMap_.add(WM_SYSCOMMAND,
                  [this](platform::WParam w, platform::LParam l) { return OnSysCommand(w, l); });
}

COrinBaseDialog::~COrinBaseDialog() = default;

bool COrinBaseDialog::registerWindow(const std::string& title, const std::string& className) {
  // The bridge is made once; later calls reuse it and register the title again.
  if (!bridge_)
    bridge_ = std::make_unique<WindowMessageBridge>(
        [this](const platform::WindowMessage& message) { return messageMap_.dispatch(message); });
  return bridge_->registerTitle(title, className);
}

// 0 until registerWindow has made the bridge.
platform::WindowHandle COrinBaseDialog::messageHandle() const {
  return bridge_ ? bridge_->handle() : 0;
}

platform::LResult COrinBaseDialog::sendMessage(uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam) {
  // The handler runs at once on the caller's thread; a message with no handler yields 0.
  return messageMap_.dispatch({message, wParam, lParam, {}});
}

void COrinBaseDialog::postMessage(uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) {
  // Queued on the dialog's event loop, so the handler runs after the caller returns. The dialog is
  // the context object, so Qt drops the call if the dialog is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { sendMessage(message, wParam, lParam); },
      Qt::QueuedConnection);
}

QFont COrinBaseDialog::normalFont() const {
  QFont font(fonts_.face);
  // heights[2] is the body text size; chooseUiFonts makes it 13 or 15 pixels.
  font.setPixelSize(fonts_.heights[2]);
  font.setWeight(QFont::Normal);
  return font;
}

QFont COrinBaseDialog::boldFont() const {
  QFont font = normalFont();
  font.setWeight(QFont::Bold);
  return font;
}

void COrinBaseDialog::setBanner(const QString& title, const QString& subtitle) {
  bannerTitle_ = title;
  bannerSubtitle_ = subtitle;
  // New banner text only needs the banner strip repainted.
  update(0, 0, width(), bannerHeight_);
}

// A height of 0 or less stops paintEvent from drawing any banner.
void COrinBaseDialog::setBannerHeight(int height) {
  bannerHeight_ = height;
  update();
}

// The sheet is appended after the base sheet, so its rules come later than the base rules for the
// same selectors.
void COrinBaseDialog::addSkinStyleSheet(const QString& sheet) {
  skinSheets_ += sheet;
  applySkin(true);
}

void COrinBaseDialog::leaveSkin() {
  skinned_ = false;
  skinSheets_.clear();
  setStyleSheet({});
  setPalette(QPalette());
  setFont(QFont());
}

// applySkin(false) restyles only when the desktop's darkness differs from skin_.dark. Every
// restyle ends with a repaint and a themeChanged() call.
void COrinBaseDialog::applySkin(bool always) {
  if (!skinned_) return;
  const SkinPalette skin = currentSkinPalette();
  // Setting the dialog's own palette below comes back as a palette change.
  if (!always && skin.dark == skin_.dark) return;
  skin_ = skin;
  restyle(resolveSkinStyleSheet(skinSheets_, skin_), skinnedWidgetPalette(skin_));
  update();
  themeChanged();
}

void COrinBaseDialog::restyle(const QString& sheet, const QPalette& palette) {
  // A new style sheet gives the children back the application's font (Qt),
  // not the dialog's UI font they took from it: they keep the one they have.
  std::vector<std::pair<QPointer<QWidget>, QFont>> fonts;
  // QPointer turns null if a child is deleted during restyling, and the loop below then skips that
  // child.
  for (QWidget* child : findChildren<QWidget*>()) fonts.emplace_back(child, child->font());
  // The sheet first: changing it puts back the palette the old one found.
  setStyleSheet(sheet);
  setPalette(palette);
  for (auto& [child, font] : fonts) {
    font.setResolveMask(QFont::AllPropertiesResolved);  // the child's own, not to be taken again
    if (child && child->font() != font) child->setFont(font);
  }
}

bool COrinBaseDialog::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // The desktop's theme changed: a running dialog takes the matching set.
  // (Qt passes an application palette change to event() only.)
  if (skinned_ &&
      (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
    applySkin();
  else if (!skinned_ && event->type() == QEvent::ApplicationPaletteChange)
    themeChanged();
  return handled;
}

void COrinBaseDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The banner is drawn only while skinned and only when its height is positive.
  if (bannerHeight_ <= 0 || !skinned_) return;
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, bannerHeight_);
  gradient.setColorAt(0, skin_.bannerTop);
  gradient.setColorAt(1, skin_.bannerBottom);
  painter.fillRect(0, 0, width(), bannerHeight_, gradient);
  // The stripe covers the banner's bottom kStripeHeight pixels and is painted over the gradient.
  painter.fillRect(0, bannerHeight_ - kStripeHeight, width(), kStripeHeight, skin_.stripe);

  painter.setPen(skin_.bannerText);
  QFont title = boldFont();
  // The title is 5 px larger than body text, for example 20 px with 15 px fonts.
  title.setPixelSize(fonts_.heights[2] + 5);
  painter.setFont(title);
  const int margin = 20;
  // With no subtitle, the title is centred in the banner above the stripe. With a subtitle, an 80
  // px banner gives a title box of 0–44 with the text at its bottom, and a subtitle box of 48–78.
  const QRect titleRect(
      margin, 0, width() - 2 * margin,
      bannerSubtitle_.isEmpty() ? bannerHeight_ - kStripeHeight : bannerHeight_ / 2 + 4);
  painter.drawText(titleRect,
                   Qt::AlignLeft | (bannerSubtitle_.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom),
                   bannerTitle_);
  if (!bannerSubtitle_.isEmpty()) {
    painter.setFont(normalFont());
    painter.setPen(skin_.bannerSubtitle);
    painter.drawText(
        QRect(margin, bannerHeight_ / 2 + 8, width() - 2 * margin, bannerHeight_ / 2 - 10),
        Qt::AlignLeft | Qt::AlignTop, bannerSubtitle_);
  }
}

platform::LResult COrinBaseDialog::OnSysCommand(platform::WParam command, platform::LParam) {
  // Only SC_RESTORE acts, and the low four bits are masked off before comparing; every command
  // returns 0.
  if ((command & 0xFFF0) != SC_RESTORE) return 0;
  // Another start of the program asks its first instance to come forward.
  showNormal();
  raise();
  activateWindow();
  return 0;
}

}  // namespace orin::common
