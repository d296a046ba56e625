/*
 * Builds the wizard's pages and two drawn pictures. Each page constructor installs a padded
 * vertical layout on itself and adds word-wrapped labels whose texts come from the Text lookup by
 * key. The controls the frame needs are exposed as public pointers, and every widget added to a
 * page's layout becomes a child of that page. The two pictures paint a phone and a computer with
 * shared helpers, in the colours of the skin palette read again on each paint.
 */
#include "wizard_pages.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "orin/common/skin_palette.h"

namespace orin::wizard {

namespace {

// Returns an unparented label that wraps its text. The optional object name lets tests find it,
// and the label gets its parent once a layout on a widget adds it.
QLabel* paragraph(const QString& text, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  if (name) label->setObjectName(name);
  return label;
}

// Texts this program added to its language file: an older language file
// without them still shows the English text.
QString textOr(const Text& text, const char* name, const char* english) {
  // A key the language file lacks yields an empty string, which falls back to the English text, so
  // the line is never blank.
  const QString found = text(name);
  return found.isEmpty() ? QString(english) : found;
}

// An endless progress bar with a line of text, for calls of unknown length.
QWidget* busyIndicator(const QString& caption, const char* name) {
  auto* box = new QWidget;
  box->setObjectName(name);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QProgressBar;
  // A range of 0 to 0 turns the bar into a busy bar with no known end. The stretches on both sides
  // keep the caption and the bar centred.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setMaximumWidth(160);
  layout->addStretch(1);
  layout->addWidget(new QLabel(caption));
  layout->addWidget(bar);
  layout->addStretch(1);
  return box;
}

QVBoxLayout* pageLayout(QWidget* page) {
  // Installing the layout on the page makes every widget later added to it a child of the page.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(28, 18, 28, 8);
  layout->setSpacing(12);
  return layout;
}

// Draws a rounded phone body and a screen inset 4 pixels at the sides, 8 at the top and a third of
// the height at the bottom. For a 36 by 64 box the screen is 28 by 35.
void drawPhone(QPainter& p, const QRect& r, const common::SkinPalette& skin) {
  p.setPen(QPen(skin.artLine, 2));
  p.setBrush(skin.artBody);
  p.drawRoundedRect(r, 6, 6);
  p.setBrush(skin.artScreen);
  p.drawRect(r.adjusted(4, 8, -4, -r.height() / 3));
}

// Draws a monitor in the top two thirds, a stand 10 pixels wide under the centre and a sixth of
// the height tall, and a base three fifths wide, indented a fifth, in the bottom eighth. For a 76
// by 68 box the screen is 45 tall, the stand 11 and the base 45 by 8.
void drawComputer(QPainter& p, const QRect& r, const common::SkinPalette& skin) {
  p.setPen(QPen(skin.artLine, 2));
  p.setBrush(skin.artBody);
  const QRect screen(r.left(), r.top(), r.width(), r.height() * 2 / 3);
  p.drawRoundedRect(screen, 4, 4);
  p.setBrush(skin.artScreen);
  p.drawRect(screen.adjusted(5, 5, -5, -5));
  p.setBrush(skin.artBody);
  p.drawRect(r.center().x() - 5, screen.bottom(), 10, r.height() / 6);
  p.drawRoundedRect(r.left() + r.width() / 5, r.bottom() - r.height() / 8, r.width() * 3 / 5,
                    r.height() / 8, 2, 2);
}

}  // namespace

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent) {
  setObjectName("searchAnimation");
  // The minimum size equals the 380 by 90 hint, so a layout cannot squeeze the fixed offsets that
  // paintEvent draws with.
  setMinimumSize(sizeHint());
}

void SearchAnimation::step() {
  // Moves the lit pair one dot to the right. update() only schedules a repaint, so several steps
  // before the next paint show as one jump.
  ++step_;
  update();
}

void SearchAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = height();
  const common::SkinPalette skin = common::currentSkinPalette();
  drawPhone(p, QRect(20, h / 2 - 32, 36, 64), skin);
  drawComputer(p, QRect(width() - 96, h / 2 - 34, 76, 68), skin);
  constexpr int kDots = 9;
  // The dot row runs from 80 pixels in to 116 pixels from the right edge, clear of both pictures.
  // At width 380 it spans 80 to 264.
  const int left = 80, right = width() - 116;
  for (int i = 0; i < kDots; ++i) {
    // Spaces the dots evenly with the first and last on the ends. At width 380, x = 80 + 184 * i /
    // 8, so dot 4 sits at 172.
    const int x = left + (right - left) * i / (kDots - 1);
    // Two neighbouring dots are lit, the one at step_ modulo 9 and the one before it, wrapping
    // round. At step_ 9 dots 0 and 8 are lit; at step_ 10, dots 1 and 0.
    const bool lit = i == step_ % kDots || i == (step_ + kDots - 1) % kDots;
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? skin.stripe : skin.separator);
    // Lit dots are 12 pixels across and the others 8, all centred on the row.
    const int d = lit ? 12 : 8;
    p.drawEllipse(QPoint(x, h / 2), d / 2, d / 2);
  }
}

ConnectionPicture::ConnectionPicture(bool bluetooth, QWidget* parent)
    : QWidget(parent), bluetooth_(bluetooth) {
  setObjectName("connectionPicture");
  setMinimumSize(sizeHint());
}

void ConnectionPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = height();
  // The phone stands 40 pixels from the left and the computer's box starts 120 pixels from the
  // right edge. The waves and the cable are placed from these two values.
  const int phoneX = 40, pcX = width() - 120;
  const common::SkinPalette skin = common::currentSkinPalette();
  drawPhone(p, QRect(phoneX, h / 2 - 32, 36, 64), skin);
  drawComputer(p, QRect(pcX, h / 2 - 34, 76, 68), skin);
  const QColor accent = skin.artAccent;
  if (bluetooth_) {
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
      p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
      const int r = 12 * i;
      // Angles are in sixteenths of a degree, and each arc spans 100 degrees at radius 12, 24 and
      // 36. The phone's arcs open rightwards around a centre 12 pixels past its right edge; the
      // computer's open leftwards around a centre 14 pixels before its box.
      p.drawArc(QRect(phoneX + 48 - r, h / 2 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
      p.drawArc(QRect(pcX - 14 - r, h / 2 - r, 2 * r, 2 * r), 130 * 16, 100 * 16);
    }
  } else {
    QPainterPath cable;
    // The cable leaves the middle of the phone's bottom edge, sags 20 pixels below it and ends at
    // the computer's left side near its centre. There a small filled rectangle draws the plug.
    cable.moveTo(phoneX + 18, h / 2 + 32);
    cable.cubicTo(phoneX + 40, h / 2 + 52, pcX - 60, h / 2 + 52, pcX - 4, h / 2 + 2);
    p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setBrush(accent);
    p.drawRect(pcX - 14, h / 2 - 3, 12, 8);
  }
}

ChoicePage::ChoicePage(const Text& text) {
  setObjectName("choicePage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_INTRO_EXPLAN"), "introText"));
  layout->addSpacing(8);
  layout->addWidget(paragraph(text("IDS_INTRO_SELECT"), "selectText"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(18);
  // The three button captions are fixed strings, not looked up in the language file.
  bluetooth = new QPushButton("BLUETOOTH");
  bluetooth->setObjectName("bluetoothButton");
  usb = new QPushButton("USB");
  usb->setObjectName("usbButton");
  irda = new QPushButton("IRDA");
  irda->setObjectName("irdaButton");
  // The IRDA button is built, styled and placed like the other two but starts hidden, so all three
  // public pointers are set.
  irda->hide();
  for (QPushButton* b : {bluetooth, usb, irda}) {
    // A dynamic property that style sheets can select on, to style the three buttons alike.
    b->setProperty("role", "choice");
  }
  buttons->addStretch(1);
  buttons->addWidget(bluetooth);
  buttons->addWidget(usb);
  buttons->addWidget(irda);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

CablePage::CablePage(const Text& text, const char* pageName, const char* topKey,
                     const char* bottomKey, bool bluetooth) {
  setObjectName(pageName);
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text(topKey), "topText"));
  // The flag picks the picture: radio waves for Bluetooth, a cable otherwise. The two keys pick
  // the texts above and below it.
  layout->addWidget(new ConnectionPicture(bluetooth), 0, Qt::AlignHCenter);
  layout->addWidget(paragraph(text(bottomKey), "bottomText"));
  layout->addStretch(1);
  layout->addWidget(paragraph(text("IDS_WIZARD_NEXT"), "hintText"));
}

SearchPage::SearchPage(const Text& text) {
  setObjectName("searchPage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_SEARCHPAGE_EXPLAN"), "searchText"));
  // Stretches of 1 above and 2 below place the animation a third of the way down the free space.
  layout->addStretch(1);
  animation = new SearchAnimation;
  layout->addWidget(animation, 0, Qt::AlignHCenter);
  layout->addStretch(2);
}

ResultPage::ResultPage(const Text& text) {
  setObjectName("resultPage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_RESULTPAGE_EXPLAN"), "resultText"));
  auto* box = new QFrame;
  box->setObjectName("resultRows");
  box->setProperty("role", "panel");
  auto* rowsLayout = new QVBoxLayout(box);
  rowsLayout->setContentsMargins(14, 10, 14, 10);
  rowsLayout->setSpacing(8);
  // Creates one radio button per array slot, four, named rowButton1 to rowButton4. They share the
  // box as parent, so Qt makes them exclusive among themselves.
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i] = new QRadioButton;
    rows[i]->setObjectName(QStringLiteral("rowButton%1").arg(i + 1));
    rowsLayout->addWidget(rows[i]);
  }
  layout->addWidget(box);
  layout->addStretch(1);
  layout->addWidget(paragraph(text("IDS_WIZARD_NEXT"), "hintText"));
}

FailurePage::FailurePage(const Text& text) {
  setObjectName("failurePage");
  auto* layout = pageLayout(this);
  auto* headline = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  headline->addWidget(icon, 0, Qt::AlignTop);
  headline->addWidget(paragraph(text("IDS_FAILPAGE_EXPLAN"), "failureText"), 1);
  layout->addLayout(headline);
  // Starts empty and hidden; its text and visibility are set from outside the page.
  busyPorts = paragraph({}, "busyPortText");
  busyPorts->setTextFormat(Qt::PlainText);  // names other processes chose
  busyPorts->setProperty("role", "notice");
  busyPorts->hide();
  layout->addWidget(busyPorts);
  layout->addWidget(paragraph(text("IDS_FAILPAGE_RESTART"), "restartText"));
  layout->addStretch(1);
}

PhoneDetails::PhoneDetails(const Text& text, const QString& namePrefix) {
  auto* form = new QFormLayout(this);
  form->setContentsMargins(14, 10, 14, 10);
  form->setHorizontalSpacing(18);
  setObjectName(namePrefix + "Details");
  setProperty("role", "panel");
  // Without this attribute a style sheet background is not painted on a plain QWidget subclass.
  setAttribute(Qt::WA_StyledBackground);
  // Each value label is named after namePrefix plus a suffix, such as completeDevice, so the two
  // panels stay distinct for tests. The labels are selectable so their text can be copied.
  auto value = [&](const char* suffix) {
    auto* label = new QLabel;
    label->setObjectName(namePrefix + suffix);
    label->setTextFormat(Qt::PlainText);  // the phone's own texts, never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setProperty("role", "value");
    return label;
  };
  device_ = value("Device");
  model_ = value("Model");
  port_ = value("Port");
  imei_ = value("Imei");
  // The captions come from the language file, and the form layout reparents the value labels to
  // this widget.
  form->addRow(text("IDS_DEVICE_TYPE"), device_);
  form->addRow(text("IDS_MODEL_TYPE"), model_);
  form->addRow(text("IDS_PORT_TYPE"), port_);
  form->addRow(text("IDS_PHONE_TYPE"), imei_);
}

void PhoneDetails::show(const QString& device, const QString& model, const QString& port,
                        const QString& imei) {
  device_->setText(device);
  model_->setText(model);
  port_->setText(port);
  imei_->setText(imei);
}

CompletePage::CompletePage(const Text& text) {
  setObjectName("completePage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_COMPLEPAGE_EXPLAN"), "completeText"));
  details = new PhoneDetails(text, "complete");
  layout->addWidget(details);
  layout->addStretch(1);
  layout->addWidget(paragraph(text("IDS_WIZARD_FINISH"), "hintText"));
}

SecurityPage::SecurityPage(const Text& text) {
  setObjectName("securityPage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_SECUPAGE_EXPLAN"), "securityText"));
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(text("IDS_SECUPAGE_EDIT_TITEL"));
  code = new QLineEdit;
  code->setObjectName("securityCodeEdit");
  // Four characters is the same count the security check passes on to the phone. The Password echo
  // mode masks them.
  code->setMaxLength(4);
  code->setEchoMode(QLineEdit::Password);
  code->setFixedWidth(90);
  ok = new QPushButton("OK");
  ok->setObjectName("securityOkButton");
  // Enter in the code field runs the check once, from the field: the OK
  // button must never become the dialog's default button as well.
  ok->setAutoDefault(false);
  row->addStretch(1);
  row->addWidget(label);
  row->addWidget(code);
  row->addWidget(ok);
  row->addStretch(1);
  layout->addSpacing(10);
  layout->addLayout(row);
  // The wrong-code message, the unreachable message and the busy indicator all start hidden.
  failure = paragraph(text("IDS_ATTESTATION_FAIL"), "securityFailText");
  failure->setAlignment(Qt::AlignCenter);
  failure->setProperty("role", "error");
  failure->hide();
  layout->addWidget(failure);
  unreachable = paragraph(textOr(text, "IDS_SECUPAGE_NOPHONE",
                                 "The phone could not be reached, so its security code cannot be "
                                 "checked. Check the connection and run the wizard again."),
                          "securityUnreachableText");
  unreachable->setAlignment(Qt::AlignCenter);
  unreachable->setProperty("role", "error");
  unreachable->hide();
  layout->addWidget(unreachable);
  busy = busyIndicator(textOr(text, "IDS_SECUPAGE_WAIT", "Asking the phone..."), "securityBusy");
  busy->hide();
  layout->addWidget(busy);
  layout->addStretch(1);
}

PhoneInfoPage::PhoneInfoPage(const Text& text) {
  setObjectName("phoneInfoPage");
  auto* layout = pageLayout(this);
  layout->addWidget(paragraph(text("IDS_SECURESULT_EXPLAN"), "phoneInfoText"));
  auto* heading = paragraph(text("IDS_SECURESULT_BOX"), "phoneInfoHeading");
  heading->setProperty("role", "value");
  layout->addWidget(heading);
  details = new PhoneDetails(text, "phoneInfo");
  layout->addWidget(details);
  securityAtConnect = new QCheckBox(text("IDS_SECURESULT_CHECK"));
  securityAtConnect->setObjectName("securityAtConnectCheck");
  layout->addWidget(securityAtConnect);
  layout->addStretch(1);
  layout->addWidget(paragraph(text("IDS_WIZARD_NEXT"), "hintText"));
}

}  // namespace orin::wizard
