/*
 * Builds the launcher's three modal dialogs from Qt layouts, with every caption fetched by string
 * name through HubText. The Option dialog reads the suite configuration in its constructor to
 * preset its radio buttons, and on OK hands the choice to applyStartWithDesktop. The Wizard Option
 * dialog can only be made through create, which reads CONN_START first; on OK it writes the value
 * back as 1 or 0.
 */
#include "hub_dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "hub_icons.h"
#include "hub_options.h"

namespace orin::launcher {

namespace {

// OK is the default button, so Enter accepts; the About box passes withCancel false and gets OK
// alone.
QDialogButtonBox* okCancel(const HubText& text, QDialog* dialog, bool withCancel = true) {
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(text.text("IDS_OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  if (withCancel) buttons->addButton(text.text("IDS_CANCEL"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// The font is taken by value, so making it bold leaves the caller's dialog font untouched.
QLabel* heading(const QString& text, QFont font) {
  auto* label = new QLabel(text);
  font.setBold(true);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(const HubText& text, const QString& version, QWidget* parent)
    : COrinBaseDialog(parent) {
  setWindowTitle(text.text("IDS_ABOUTBOX_TITLE"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* picture = new QLabel;
  picture->setPixmap(appIcon().pixmap(64, 64));
  top->addWidget(picture, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  QFont titleFont = boldFont();
  titleFont.setPixelSize(titleFont.pixelSize() + 4);
  auto* title = new QLabel(QStringLiteral("Orin PC Suite"));
  title->setFont(titleFont);
  words->addWidget(title);
  auto* versionLine = new QLabel(version);
  versionLine->setObjectName("version");
  // Plain text keeps a version string containing markup characters from being rendered as rich
  // text.
  versionLine->setTextFormat(Qt::PlainText);
  words->addWidget(versionLine);
  words->addStretch();
  top->addLayout(words, 1);
  layout->addLayout(top);
  layout->addWidget(okCancel(text, this, false));
  setMinimumWidth(320);
}

CDlgOption::CDlgOption(const HubText& text, const std::string& configPath, QWidget* parent)
    : COrinBaseDialog(parent), m_config(configPath) {
  setWindowTitle(text.text("IDS_DLG_OPTIONTITLE"));
  // Both sections are read before the radio buttons are made, since their initial state comes from
  // m_nStartWindow.
  m_config.readProgSettings();
  m_config.readModeSettings();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading(text.text("IDS_STATIC_OPTIONDLG_MAIN"), font()));
  m_pStart = new QRadioButton(" " + text.text("IDS_STATIC_WINDOWSTART"));
  m_pNoStart = new QRadioButton(" " + text.text("IDS_STATIC_CONNECT_PHONE"));
  m_pStart->setObjectName("1300");
  m_pNoStart->setObjectName("1301");
  layout->addWidget(m_pStart);
  layout->addWidget(m_pNoStart);
  (m_config.m_nStartWindow != 0 ? m_pStart : m_pNoStart)->setChecked(true);
  connect(m_pStart, &QRadioButton::clicked, this, [this] { OnClickButton(IDC_WINDOWSTART); });
  connect(m_pNoStart, &QRadioButton::clicked, this, [this] { OnClickButton(IDC_NOSTART); });
  layout->addStretch();
  layout->addWidget(okCancel(text, this));
  setMinimumWidth(340);
}

// Sets both buttons so exactly one stays checked for the two known ids: 1300 checks Start and
// unchecks NoStart, while any other id unchecks both.
void CDlgOption::OnClickButton(int id) {
  m_pStart->setChecked(id == IDC_WINDOWSTART);
  m_pNoStart->setChecked(id == IDC_NOSTART);
}

void CDlgOption::accept() {
  applyStartWithDesktop(m_pStart->isChecked(), m_config);
  COrinBaseDialog::accept();
}

// The constructor is private so that no dialog exists when CONN_START cannot be read; callers get
// nullptr instead.
std::unique_ptr<CDlgWizardOption> CDlgWizardOption::create(const HubText& text, QWidget* parent) {
  auto connStart = readConnStart();
  if (!connStart) return nullptr;
  return std::unique_ptr<CDlgWizardOption>(new CDlgWizardOption(text, *connStart, parent));
}

CDlgWizardOption::CDlgWizardOption(const HubText& text, int connStart, QWidget* parent)
    : COrinBaseDialog(parent) {
  setWindowTitle(text.text("IDS_WIZRD_DLGTITLE"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading(text.text("IDS_WIZARD_SECURITYCHECK"), font()));
  m_pCheck = new QCheckBox(text.text("IDS_WIZARD_SECURITYCHECK_CONN"));
  // 2 is the value read when the key is missing, so only a stored nonzero value other than 2
  // checks the box: 1 checks it, while 0 or 2 leaves it clear.
  m_pCheck->setChecked(connStart != 0 && connStart != 2);
  layout->addWidget(m_pCheck);
  layout->addStretch();
  layout->addWidget(okCancel(text, this));
  setMinimumWidth(320);
}

void CDlgWizardOption::accept() {
  writeConnStart(m_pCheck->isChecked() ? 1 : 0);
  COrinBaseDialog::accept();
}

}  // namespace orin::launcher
