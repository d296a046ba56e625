#pragma once
// The wizard's frame: one dialog that shows one page at a time. Pages ask
// for a change of page through the frame's message map; the rules live in
// LinkstepFlow, the search in PhoneSearch, the code check in SecurityCheck.
#include <QBasicTimer>
#include <QPushButton>
#include <QStackedWidget>

#include "linkstep_flow.h"
#include "linkstep_settings.h"
#include "orin/common/lang_text.h"
#include "orin/common/orin_base_dialog.h"
#include "phone_search.h"
#include "security_check.h"
#include "serial_worker.h"
#include "wizard_pages.h"

namespace orin::wizard {

class CLinkstepDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  CLinkstepDlg(const common::LangText& lang, LinkstepSettings settings, bool securityMode,
               QWidget* parent = nullptr);
  ~CLinkstepDlg() override;

  // Shortens the search page's minimum time (tests only).
  void setMinimumSearchTicks(int ticks) { pacing_ = SearchPacing(ticks); }
  const SearchPacing& searchPacing() const { return pacing_; }
  const LinkstepFlow& flow() const { return flow_; }
  // objectName of the page on show ("" when none is).
  QString currentPageName() const;

  void reject() override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  using LResult = platform::LResult;
  using WParam = platform::WParam;
  using LParam = platform::LParam;

  LResult OnShowChoice(WParam, LParam);
  LResult OnShowBluetooth(WParam, LParam);
  LResult OnShowUsb(WParam, LParam);
  LResult OnChooseIrda(WParam, LParam);
  LResult OnShowSearch(WParam, LParam);
  LResult OnStartSearch(WParam, LParam);
  LResult OnShowResult(WParam, LParam);
  LResult OnShowFailure(WParam, LParam);
  LResult OnShowComplete(WParam, LParam);
  LResult OnShowSecurity(WParam, LParam);
  LResult OnShowPhoneInfo(WParam, LParam);
  LResult OnChooseRow(WParam row, LParam);
  LResult OnPrepareSecurity(WParam, LParam);
  LResult OnFinish(WParam, LParam);
  LResult OnEnd(WParam, LParam);

  QString text(const char* name) const;
  void buildFrame();
  void showPage(QWidget* page, const char* titleKey);
  void setButtons(bool back, bool next, bool cancel, bool finish = false);
  void onBack();
  void onNext();
  void onCancel();
  void onSecurityOk();
  void searchFinished();
  void fillResultRows();
  void clearRowButtons();
  Page currentPage() const;
  // The failure page's notes: ports that could not be opened and why, and
  // how to bind a Bluetooth serial port when a Bluetooth search had none.
  void showFailureNotes(const SearchResult& result);
  void leaveSecurityPage();
  void openSecuritySession();
  void checkedCode(SecurityCheck::Outcome outcome);
  // The page's controls while the phone is being asked.
  void setSecurityBusy(bool busy);
  // Ends the wizard once the phone calls in progress have returned.
  void endAfterPhoneCalls();
  // Runs the action after a pause with the frame's buttons held.
  void afterPause(int milliseconds, std::function<void()> action);

  const common::LangText& lang_;
  LinkstepSettings settings_;
  LinkstepFlow flow_;
  SearchPacing pacing_;
  PhoneSearch search_;
  SecurityCheck security_;
  // Declared after security_: it is destroyed first and waits for the call
  // in progress, which uses security_.
  SerialWorker phoneCalls_;
  bool sessionMayBeOpen_ = false;  // a connect was queued and no disconnect since
  bool paused_ = false;
  bool searchCancelled_ = false;
  QBasicTimer searchTimer_;

  QStackedWidget* pages_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  ChoicePage* choicePage_ = nullptr;
  CablePage* bluetoothPage_ = nullptr;
  CablePage* usbPage_ = nullptr;
  SearchPage* searchPage_ = nullptr;
  ResultPage* resultPage_ = nullptr;
  FailurePage* failurePage_ = nullptr;
  CompletePage* completePage_ = nullptr;
  SecurityPage* securityPage_ = nullptr;
  PhoneInfoPage* phoneInfoPage_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orin::wizard
