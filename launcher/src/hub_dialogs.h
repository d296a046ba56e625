#pragma once
// The launcher's small modal dialogs: About, Option (start with the desktop)
// and Wizard Option (the security check at connection).
#include <QCheckBox>
#include <QRadioButton>
#include <optional>

#include "hub_strings.h"
#include "orin/common/orin_base_dialog.h"
#include "suite_config.h"

namespace orin::launcher {

class CAboutDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  CAboutDlg(const HubText& text, const QString& version, QWidget* parent = nullptr);
};

class CDlgOption : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  static constexpr int IDC_WINDOWSTART = 1300;
  static constexpr int IDC_NOSTART = 1301;

  CDlgOption(const HubText& text, const std::string& configPath, QWidget* parent = nullptr);
  // The check buttons: 1300 start in tray mode, 1301 do not start.
  void OnClickButton(int id);
  bool startChecked() const { return m_pStart->isChecked(); }
  // OK: writes the Run value and STARTWINDOW.
  void accept() override;

 private:
  CSuiteConfig m_config;
  QRadioButton* m_pStart;
  QRadioButton* m_pNoStart;
};

class CDlgWizardOption : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  // nullptr when the connection file's folder cannot be read (no dialog).
  static std::unique_ptr<CDlgWizardOption> create(const HubText& text, QWidget* parent = nullptr);
  bool securityChecked() const { return m_pCheck->isChecked(); }
  void setSecurityChecked(bool on) { m_pCheck->setChecked(on); }
  // OK: writes CONN_START "1" or "0".
  void accept() override;

 private:
  CDlgWizardOption(const HubText& text, int connStart, QWidget* parent);
  QCheckBox* m_pCheck;
};

}  // namespace orin::launcher
