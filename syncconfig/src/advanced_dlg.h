#pragma once
// The Advanced dialog: five pages (contacts, calendar, to-do, memo, conflict
// resolution) over the fourteen options of DATA, one page shown at a time.
// The caller stores the options when the dialog ends with OK.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QStackedWidget>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "orin/common/orin_base_dialog.h"
#include "sync_lang.h"
#include "sync_settings.h"

class QGridLayout;

namespace orin::syncora {

class CAdvancedDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  using OpenProperties = std::function<void(DataKind)>;
  CAdvancedDlg(const SyncLang& lang, SyncOptions options, OpenProperties openProperties,
               QWidget* parent = nullptr);

  const SyncOptions& options() const { return options_; }
  int currentPage() const { return pages_->currentIndex(); }

 private:
  using Choices = std::vector<std::pair<QString, int>>;

  QWidget* contactPage();
  QWidget* calendarPage();
  QWidget* todoPage();
  QWidget* memoPage();
  QWidget* conflictPage();

  // A row of the page: a label and a list of choices bound to the option.
  QComboBox* addList(QGridLayout* page, const char* name, StringId label, Option option,
                     const Choices& choices);
  // Radio buttons bound to the option, one per choice, in a column.
  QButtonGroup* addRadios(QGridLayout* page, const char* name, Option option,
                          const Choices& choices);
  QAbstractButton* propertiesButton(DataKind kind);
  Choices directions() const;
  Choices applications(bool firstOnly) const;
  // Enables and shows the controls that depend on other options.
  void applyRules();

  const SyncLang& lang_;
  SyncOptions options_;
  OpenProperties openProperties_;
  QStackedWidget* pages_ = nullptr;
  QAbstractButton* contactProperties_ = nullptr;
  QAbstractButton* calendarProperties_ = nullptr;
  QAbstractButton* todoProperties_ = nullptr;
  QAbstractButton* memoProperties_ = nullptr;
  QAbstractButton* fromToday_ = nullptr;
  QAbstractButton* notFinished_ = nullptr;
};

}  // namespace orin::syncora
