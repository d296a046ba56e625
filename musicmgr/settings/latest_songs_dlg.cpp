/*
 * Shows a date picker and a count field filled from the settings. It keeps the starting values so
 * that accept can let latest_songs::apply judge whether either changed. The settings change only
 * when OK is pressed; Cancel leaves them as they were.
 */
#include "latest_songs_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QVBoxLayout>

#include "orin/common/program_text.h"

namespace orin::musicmgr {

using common::LoadLangString;

CLatestSongsOptDlg::CLatestSongsOptDlg(AppSettings& settings, QWidget* parent)
    : COrinBaseDialog(parent),
      m_settings(settings),
      m_startDate(settings.latestSongDate),
      m_startCount(settings.latestSongCount) {
  setObjectName("LatestSongsOptions");
  setWindowTitle(LoadLangString("IDS_LATESTOPT_POPTITLE"));
  leaveSkin();
  m_date =
      new QDateEdit(latest_songs::initialDate(settings.latestSongDate, QDate::currentDate()), this);
  m_date->setCalendarPopup(true);
  m_date->setDisplayFormat("yyyy/MM/dd");
  m_count = new QLineEdit(QString::number(settings.latestSongCount), this);
  // The validator limits typing to integers of at most nine digits, but the field may still be
  // left empty.
  m_count->setValidator(new QIntValidator(-999999999, 999999999, m_count));
  auto* form = new QFormLayout;
  form->addRow(LoadLangString("IDS_LATESTOPT_DATE"), m_date);
  form->addRow(LoadLangString("IDS_LATESTOPT_COUNT"), m_count);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 14);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addWidget(buttons);
}

void CLatestSongsOptDlg::accept() {
  // An empty field reads as 0, which acceptedCount turns into 100.
  latest_songs::apply(m_settings, m_date->date(), m_count->text().toLongLong(), m_startDate,
                      m_startCount);
  // The settings are stored before the base class closes the dialog.
  COrinBaseDialog::accept();
}

}  // namespace orin::musicmgr
