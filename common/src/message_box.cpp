/*
 * Shows modal message boxes in the suite's dialog style, with buttons and results chosen by MB_
 * style bits and ID result codes. ShowMessage is the entry point, and it refuses to open a second
 * box while one is showing. When MessageBoxHook has queued answers, ShowMessage records the
 * request and returns the next answer without showing a window. Otherwise it builds an
 * OrinMessageBox, whose constructor lays out the icon, the text and a named button row, and runs
 * it with exec().
 */
#include "orin/common/message_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <deque>

#include "orin/common/win_messages.h"

namespace orin::common {

namespace {

// Set while a real box runs; a ShowMessage call made during that time returns -1 instead of
// stacking a second box.
bool g_boxOpen = false;
// Answers used one per call, front first, in place of showing a box.
std::deque<int> g_nextAnswers;
// Caption, text and style of each call answered from g_nextAnswers, oldest first; reset() empties
// it.
std::vector<MessageBoxHook::Request> g_requests;

QStyle::StandardPixmap iconFor(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    case MB_ICONASTERISK: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
  }
}

}  // namespace

void MessageBoxHook::setNextAnswer(int answer) { g_nextAnswers.assign(1, answer); }
// Replaces any answers still queued; a count of 0 leaves none, so the next call shows a real box.
void MessageBoxHook::setNextAnswers(int answer, int count) { g_nextAnswers.assign(count, answer); }
std::optional<MessageBoxHook::Request> MessageBoxHook::lastRequest() {
  if (g_requests.empty()) return std::nullopt;
  return g_requests.back();
}
std::vector<MessageBoxHook::Request> MessageBoxHook::requests() { return g_requests; }
void MessageBoxHook::reset() {
  g_nextAnswers.clear();
  g_requests.clear();
}

int ShowMessage(const QString& caption, const QString& text, unsigned style, QWidget* owner) {
  if (g_boxOpen) return -1;
  if (!g_nextAnswers.empty()) {
    g_requests.push_back(MessageBoxHook::Request{caption, text, style});
    const int answer = g_nextAnswers.front();
    g_nextAnswers.pop_front();
    return answer;
  }
  g_boxOpen = true;
  // With no owner, the active window becomes the parent.
  OrinMessageBox box(caption, text, style, owner ? owner : QApplication::activeWindow());
  const int result = box.exec();
  g_boxOpen = false;
  return result;
}

OrinMessageBox::OrinMessageBox(const QString& caption, const QString& text, unsigned style,
                               QWidget* owner)
    : COrinBaseDialog(owner), style_(style) {
  setObjectName("OrinMessageBox");
  setWindowTitle(caption);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setBannerHeight(6);

  auto* body = new QHBoxLayout;
  body->setSpacing(16);
  if (QLabel* icon = iconLabel(style)) body->addWidget(icon, 0, Qt::AlignTop);
  auto* message = new QLabel(text);
  message->setObjectName("messageText");
  message->setWordWrap(true);
  message->setMinimumWidth(260);
  message->setMaximumWidth(460);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->addWidget(message, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(22, 26, 22, 16);
  static_cast<QVBoxLayout*>(layout())->addLayout(body);
  static_cast<QVBoxLayout*>(layout())->addSpacing(14);
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
  // addButton finds the row by this object name, so the name must be set before the switch below
  // adds any buttons.
  buttons->setObjectName("buttonRow");

  // Only the type bits pick the buttons, and any other type, MB_OK included, gets a single OK. The
  // first button is the default, so Enter answers IDOK or IDYES.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      addButton(tr("OK"), IDOK, true);
      addButton(tr("Cancel"), IDCANCEL, false);
      break;
    case MB_YESNOCANCEL:
      addButton(tr("Yes"), IDYES, true);
      addButton(tr("No"), IDNO, false);
      addButton(tr("Cancel"), IDCANCEL, false);
      break;
    case MB_YESNO:
      addButton(tr("Yes"), IDYES, true);
      addButton(tr("No"), IDNO, false);
      break;
    default: addButton(tr("OK"), IDOK, true); break;
  }
}

// Escape or closing the window: an OK box answers IDOK. A Yes/No box has no cancel answer, so it
// ignores the request and stays open. Every other type answers IDCANCEL.
void OrinMessageBox::reject() {
  switch (style_ & MB_TYPEMASK) {
    case MB_OK: done(IDOK); break;
    case MB_YESNO: break;
    default: done(IDCANCEL); break;
  }
}

void OrinMessageBox::addButton(const QString& text, int result, bool isDefault) {
  auto* button = new QPushButton(text, this);
  // The result code goes into the object name: result N gives "buttonN".
  button->setObjectName(QStringLiteral("button%1").arg(result));
  button->setDefault(isDefault);
  // The click ends exec() with this button's result code.
  connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  findChild<QHBoxLayout*>("buttonRow")->addWidget(button);
}

QLabel* OrinMessageBox::iconLabel(unsigned style) {
  const QStyle::StandardPixmap icon = iconFor(style);
  // When the style has no icon bits that iconFor knows, there is no icon label and the text starts
  // at the left edge.
  if (icon == QStyle::SP_CustomBase) return nullptr;
  auto* label = new QLabel;
  label->setPixmap(this->style()->standardIcon(icon).pixmap(40, 40));
  return label;
}

}  // namespace orin::common
