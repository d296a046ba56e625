#pragma once
// The latest-songs option dialog: the first date and the largest number of
// songs of the latest-songs library.
#include <QDateEdit>
#include <QLineEdit>

#include "app_settings.h"
#include "orin/common/orin_base_dialog.h"

namespace orin::musicmgr {

class CLatestSongsOptDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  CLatestSongsOptDlg(AppSettings& settings, QWidget* parent = nullptr);
  QDateEdit* dateEdit() const { return m_date; }
  QLineEdit* countEdit() const { return m_count; }
  void accept() override;

 private:
  AppSettings& m_settings;
  std::string m_startDate;
  int32_t m_startCount;
  QDateEdit* m_date;
  QLineEdit* m_count;
};

}  // namespace orin::musicmgr
