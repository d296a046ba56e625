#include "orin/common/orin_base_dialog.h"

#include <QLinearGradient>
#include <QPainter>

#include "orin/common/win_messages.h"

namespace orin::common {

namespace {

const char* const kSkinStyleSheet = R"(
QDialog { background: #f3f6fa; }
QLabel { color: #1d2733; }
QPushButton {
  min-width: 76px; min-height: 24px; padding: 3px 14px;
  border: 1px solid #8ea6c4; border-radius: 4px; color: #1d2733;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe8f3);
}
QPushButton:hover { border-color: #3b78c2; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfe0f5); }
QPushButton:pressed { background: #c2d6ef; }
QPushButton:default { border: 2px solid #3b78c2; }
QPushButton:disabled { color: #9aa5b1; border-color: #c7d0da; background: #eef1f5; }
QLineEdit { border: 1px solid #8ea6c4; border-radius: 3px; padding: 3px; background: white; }
QRadioButton, QCheckBox { color: #1d2733; spacing: 8px; }
)";

const QColor kBannerTop{0x1f, 0x4e, 0x8c};
const QColor kBannerBottom{0x2f, 0x74, 0xc0};

}  // namespace

COrinBaseDialog::COrinBaseDialog(QWidget* parent)
    : QDialog(parent), fonts_(systemUiFonts()) {
  setFont(normalFont());
  setStyleSheet(kSkinStyleSheet);
  messageMap_.add(WM_SYSCOMMAND, [this](platform::WParam w, platform::LParam l) {
    return OnSysCommand(w, l);
  });
}

COrinBaseDialog::~COrinBaseDialog() = default;

bool COrinBaseDialog::registerWindow(const std::string& title, const std::string& className) {
  if (!bridge_)
    bridge_ = std::make_unique<WindowMessageBridge>(
        [this](const platform::WindowMessage& message) { return messageMap_.dispatch(message); });
  return bridge_->registerTitle(title, className);
}

platform::WindowHandle COrinBaseDialog::messageHandle() const {
  return bridge_ ? bridge_->handle() : 0;
}

platform::LResult COrinBaseDialog::sendMessage(uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam) {
  return messageMap_.dispatch({message, wParam, lParam, {}});
}

void COrinBaseDialog::postMessage(uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) {
  QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { sendMessage(message, wParam, lParam); },
      Qt::QueuedConnection);
}

QFont COrinBaseDialog::normalFont() const {
  QFont font(fonts_.face);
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
  update(0, 0, width(), bannerHeight_);
}

void COrinBaseDialog::setBannerHeight(int height) {
  bannerHeight_ = height;
  update();
}

void COrinBaseDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (bannerHeight_ <= 0) return;
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, bannerHeight_);
  gradient.setColorAt(0, kBannerTop);
  gradient.setColorAt(1, kBannerBottom);
  painter.fillRect(0, 0, width(), bannerHeight_, gradient);
  painter.fillRect(0, bannerHeight_ - 3, width(), 3, QColor(0xf2, 0xa9, 0x1f));

  painter.setPen(Qt::white);
  QFont title = boldFont();
  title.setPixelSize(fonts_.heights[2] + 5);
  painter.setFont(title);
  const int margin = 20;
  const QRect titleRect(margin, 0, width() - 2 * margin,
                        bannerSubtitle_.isEmpty() ? bannerHeight_ - 3 : bannerHeight_ / 2 + 4);
  painter.drawText(titleRect, Qt::AlignLeft | (bannerSubtitle_.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom),
                   bannerTitle_);
  if (!bannerSubtitle_.isEmpty()) {
    painter.setFont(normalFont());
    painter.setPen(QColor(0xdc, 0xe8, 0xf7));
    painter.drawText(QRect(margin, bannerHeight_ / 2 + 8, width() - 2 * margin, bannerHeight_ / 2 - 10),
                     Qt::AlignLeft | Qt::AlignTop, bannerSubtitle_);
  }
}

platform::LResult COrinBaseDialog::OnSysCommand(platform::WParam command, platform::LParam) {
  if ((command & 0xFFF0) != SC_RESTORE) return 0;
  // Another start of the program asks its first instance to come forward.
  showNormal();
  raise();
  activateWindow();
  return 0;
}

}  // namespace orin::common
