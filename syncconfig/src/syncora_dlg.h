#pragma once
// The main window: which data kinds are synchronised (CHECK), a summary line
// per kind, and the buttons to the Advanced dialog, the result viewer and
// the help. OK saves CHECK; OK, Cancel and closing all tell the launcher.
#include <QCheckBox>
#include <QLabel>
#include <array>
#include <string>

#include "orin/common/orin_base_dialog.h"
#include "sync_lang.h"
#include "sync_settings.h"

namespace orin::syncora {

// The name of an application digit; "" for a digit with no name. version6
// is true on the system version 6.0, which has its own name for the second.
QString applicationName(const SyncLang& lang, int application, bool version6);
QString directionName(const SyncLang& lang, int direction);
// The running system is version 6.0.
bool isVersion6();

// The help topic of the program's windows.
void openSyncoraHelp();

class CSyncoraDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  CSyncoraDlg(const SyncLang& lang, std::string profileKey, std::string programDir,
              QWidget* parent = nullptr);

  void done(int result) override;

  // The PIM properties of a data kind (the connector); shows the load error
  // when the connector is missing.
  void openProperties(DataKind kind);
  void openAdvanced();
  void openLogView();

 private:
  void fillSummary(const SyncOptions& options);

  const SyncLang& lang_;
  std::string profileKey_;
  std::string programDir_;
  std::array<QCheckBox*, 4> checks_{};
  std::array<QLabel*, 4> pimLines_{};
  std::array<QLabel*, 4> directionLines_{};
};

}  // namespace orin::syncora
