/*
 * Runs the connection wizard's dialog: one stack of pages under a banner, with Help, Back, Next
 * and Cancel below. Every page change goes through the message map set up in the constructor.
 * LinkstepFlow decides which message Back and Next send from the page on show. A 200 ms search
 * timer drives the search page until PhoneSearch finishes, then fills the result rows or the
 * failure notes. Calls to the phone for the security code run through phoneCalls_, and their
 * completion callables check the page on show again. afterPause and paused_ hold the buttons
 * between a verdict and the next page.
 */
#include "linkstep_dlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "link_core.h"
#include "orin/common/html_help.h"
#include "orin/common/port_problem.h"

namespace orin::wizard {

namespace {
// Height kept free at the top for the banner; buildFrame also uses it as the layout's top margin.
constexpr int kBannerHeight = 64;
// An accepted code stays on screen this long before the phone info page; the same pause also comes
// before the failure page after the last failed try.
constexpr int kAcceptedPauseMs = 2000;
// After the last failed try, the failure text stays this long before the session is let go.
constexpr int kRejectedPauseMs = 3000;
constexpr const char* kHelpTopic = "::/2_1.htm";

// The wizard's own parts of the skin, by the role each widget plays.
const char* const kPagesStyleSheet = R"(
QPushButton[role="choice"] { min-width: 150px; min-height: 64px; font-weight: bold; border-radius: 8px; }
QFrame[role="panel"], QWidget[role="panel"] { background: @panel; border: 1px solid @panelBorder; border-radius: 6px; }
QWidget[role="panel"] QLabel { border: none; background: transparent; }
QLabel[role="value"] { font-weight: bold; }
QLabel[role="error"] { color: @error; font-weight: bold; }
QLabel[role="notice"] { background: @noticeBackground; border: 1px solid @noticeBorder; border-radius: 6px; padding: 8px; }
QFrame#buttonRule { color: @separator; }
)";

// Converts the search's std::string fields for display; QString::fromStdString reads them as
// UTF-8.
QString q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// flow_ reads the security-at-connect switch from settings_.connectionFile(). This works only
// because settings_ is declared, and so initialised, before flow_.
CLinkstepDlg::CLinkstepDlg(const common::LangText& lang, LinkstepSettings settings,
                           bool securityMode, QWidget* parent)
    : COrinBaseDialog(parent),
      lang_(lang),
      settings_(std::move(settings)),
      flow_(securityMode, readSecurityAtConnect(settings_.connectionFile())) {
  setObjectName("CLinkstepDlg");
  const QString title = text("IDS_LINKSTEP_TITLE");
  // Falls back to the wizard's fixed title when the language file has no text for the key.
  setWindowTitle(title.isEmpty() ? QString(kWizardTitle) : title);
  setBannerHeight(kBannerHeight);
  addSkinStyleSheet(kPagesStyleSheet);
  buildFrame();

  mapMessage(WM_SHOW_CHOICE, &CLinkstepDlg::OnShowChoice);
  mapMessage(WM_SHOW_BLUETOOTH, &CLinkstepDlg::OnShowBluetooth);
  mapMessage(WM_SHOW_USB, &CLinkstepDlg::OnShowUsb);
  mapMessage(WM_CHOOSE_IRDA, &CLinkstepDlg::OnChooseIrda);
  mapMessage(WM_SHOW_SEARCH, &CLinkstepDlg::OnShowSearch);
  mapMessage(WM_START_SEARCH, &CLinkstepDlg::OnStartSearch);
  mapMessage(WM_SHOW_RESULT, &CLinkstepDlg::OnShowResult);
  mapMessage(WM_SHOW_FAILURE, &CLinkstepDlg::OnShowFailure);
  mapMessage(WM_SHOW_COMPLETE, &CLinkstepDlg::OnShowComplete);
  mapMessage(WM_SHOW_SECURITY, &CLinkstepDlg::OnShowSecurity);
  mapMessage(WM_SHOW_PHONEINFO, &CLinkstepDlg::OnShowPhoneInfo);
  mapMessage(WM_CHOOSE_ROW, &CLinkstepDlg::OnChooseRow);
  mapMessage(WM_PREPARE_SECURITY, &CLinkstepDlg::OnPrepareSecurity);
  mapMessage(WM_FINISH, &CLinkstepDlg::OnFinish);
  mapMessage(WM_END, &CLinkstepDlg::OnEnd);

  // The window is registered under the fixed title before the first page is asked for: the
  // security code page in security-check mode, else the choice page.
  registerWindow(kWizardTitle);
  sendMessage(flow_.firstPage());
}

CLinkstepDlg::~CLinkstepDlg() = default;

QString CLinkstepDlg::text(const char* name) const { return lang_.text(name); }

void CLinkstepDlg::buildFrame() {
  // Every page looks up its texts through this dialog's language file.
  const Text lookup = [this](const char* name) { return text(name); };
  pages_ = new QStackedWidget;
  emptyPage_ = new QWidget;
  emptyPage_->setObjectName("");
  choicePage_ = new ChoicePage(lookup);
  bluetoothPage_ = new CablePage(lookup, "bluetoothPage", "IDS_BTPAGE_EXPLAN_TOP",
                                 "IDS_BTPAGE_EXPLAN_BOTTOM", true);
  usbPage_ = new CablePage(lookup, "usbPage", "IDS_USBPAGE_EXPLAN_TOP", "IDS_USBPAGE_EXPLAN_BOTTOM",
                           false);
  searchPage_ = new SearchPage(lookup);
  resultPage_ = new ResultPage(lookup);
  failurePage_ = new FailurePage(lookup);
  completePage_ = new CompletePage(lookup);
  securityPage_ = new SecurityPage(lookup);
  phoneInfoPage_ = new PhoneInfoPage(lookup);
  // Each page is built once and kept in the stack. Showing a page only switches the current
  // widget, so a page keeps its contents between visits.
  for (QWidget* page : std::initializer_list<QWidget*>{
           emptyPage_, choicePage_, bluetoothPage_, usbPage_, searchPage_, resultPage_,
           failurePage_, completePage_, securityPage_, phoneInfoPage_})
    pages_->addWidget(page);

  help_ = new QPushButton(text("IDS_STR_HELP"));
  help_->setObjectName("helpButton");
  back_ = new QPushButton(text("IDS_BTN_PREV"));
  back_->setObjectName("backButton");
  next_ = new QPushButton(text("IDS_BTN_NEXT"));
  next_->setObjectName("nextButton");
  cancel_ = new QPushButton(text("IDS_BTN_CANCEL"));
  cancel_->setObjectName("cancelButton");
  // No button takes Enter on its own; setButtons makes Next the default only while it is enabled.
  for (QPushButton* b : {help_, back_, next_, cancel_}) b->setAutoDefault(false);

  auto* line = new QFrame;
  line->setObjectName("buttonRule");
  line->setFrameShape(QFrame::HLine);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 6, 16, 14);
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(10);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  // The top margin leaves the banner area free above the pages.
  layout->setContentsMargins(0, kBannerHeight, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pages_, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  setFixedSize(580, 430);

  connect(choicePage_->bluetooth, &QPushButton::clicked, this,
          [this] { sendMessage(WM_SHOW_BLUETOOTH); });
  connect(choicePage_->usb, &QPushButton::clicked, this, [this] { sendMessage(WM_SHOW_USB); });
  connect(choicePage_->irda, &QPushButton::clicked, this, [this] { sendMessage(WM_CHOOSE_IRDA); });
  // Rows are sent as 1-based numbers, so the first row sends 1 and 0 stays free to mean no row.
  for (size_t i = 0; i < resultPage_->rows.size(); ++i)
    connect(resultPage_->rows[i], &QRadioButton::clicked, this,
            [this, i] { sendMessage(WM_CHOOSE_ROW, i + 1); });
  // OK and Enter in the code field both lead to onSecurityOk, which ignores the call while paused
  // or busy.
  connect(securityPage_->ok, &QPushButton::clicked, this, &CLinkstepDlg::onSecurityOk);
  connect(securityPage_->code, &QLineEdit::returnPressed, this, &CLinkstepDlg::onSecurityOk);
  // A tick changes the flow at once and is written straight to the connection file, so it holds
  // even if the wizard is then cancelled.
  connect(phoneInfoPage_->securityAtConnect, &QCheckBox::toggled, this, [this](bool on) {
    flow_.setSecurityAtConnect(on);
    writeSecurityAtConnect(settings_.connectionFile(), on);
  });
  connect(help_, &QPushButton::clicked, this,
          [this] { common::showHelpTopic(settings_.helpPath, kHelpTopic, windowTitle(), this); });
  connect(back_, &QPushButton::clicked, this, &CLinkstepDlg::onBack);
  connect(next_, &QPushButton::clicked, this, &CLinkstepDlg::onNext);
  connect(cancel_, &QPushButton::clicked, this, &CLinkstepDlg::onCancel);
}

QString CLinkstepDlg::currentPageName() const { return pages_->currentWidget()->objectName(); }

void CLinkstepDlg::showPage(QWidget* page, const char* titleKey) {
  pages_->setCurrentWidget(page);
  // With no title key, as for the blank page, the banner is cleared.
  setBanner(titleKey ? text(titleKey) : QString());
}

void CLinkstepDlg::setButtons(bool back, bool next, bool cancel, bool finish) {
  back_->setEnabled(back);
  next_->setEnabled(next);
  // finish only changes the caption; what Next does still comes from LinkstepFlow::nextFrom.
  next_->setText(text(finish ? "IDS_BTN_FINISH" : "IDS_BTN_NEXT"));
  // Next is the default only while enabled, so Enter does nothing on a page where Next is off.
  next_->setDefault(next);
  cancel_->setEnabled(cancel);
}

// --- page messages ---------------------------------------------------------

platform::LResult CLinkstepDlg::OnShowChoice(WParam, LParam) {
  // Only the three choice buttons move on from here, so Back and Next stay off.
  showPage(choicePage_, "IDS_INTRO_WELCOM");
  setButtons(false, false, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowBluetooth(WParam, LParam) {
  // The kind is recorded before the page shows; the search, and Back from the result or failure
  // page, use it.
  flow_.setCableKind(kKindBluetooth);
  showPage(bluetoothPage_, "IDS_BTPAGE_TITLE");
  setButtons(true, true, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowUsb(WParam, LParam) {
  flow_.setCableKind(kKindUsb);
  showPage(usbPage_, "IDS_USBPAGE_TITLE");
  setButtons(true, true, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnChooseIrda(WParam, LParam) {
  flow_.setCableKind(kKindIrda);
  // No cable page for IrDA: the kind is set and the blank page shows with no banner. currentPage
  // reports that page as Page::None, so Back and Next send nothing there.
  showPage(emptyPage_, nullptr);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowSearch(WParam, LParam) {
  showPage(searchPage_, "IDS_SEARCHPAGE_TITLE");
  // Back and Next stay off for the whole search. The cancel flag and the tick count are reset, so
  // a second search starts from zero.
  setButtons(false, false, true);
  searchCancelled_ = false;
  pacing_.restart();
  searchTimer_.start(SearchPacing::kTickMilliseconds, this);
  // The search itself starts through its own message once the page is up.
  sendMessage(WM_START_SEARCH);
  return 0;
}

platform::LResult CLinkstepDlg::OnStartSearch(WParam, LParam) {
  // Starts the worker for the recorded cable kind; PhoneSearch::start first joins any earlier
  // search thread.
  search_.start(flow_.cableKind());
  return 0;
}

void CLinkstepDlg::timerEvent(QTimerEvent* event) {
  // Any other timer goes to the base dialog.
  if (event->timerId() != searchTimer_.timerId()) return COrinBaseDialog::timerEvent(event);
  if (searchCancelled_) {
    // The probes stop at their next read; the wizard ends once they have
    // let their ports go, with nothing recorded.
    if (!search_.running()) {
      searchTimer_.stop();
      sendMessage(WM_END);
    }
    return;
  }
  // Each tick steps the animation. Pacing moves on only from the 19th tick and once the search has
  // stopped. For example, a search that ends after 1 s still keeps the page up until tick 19, at
  // 3.8 s; one that runs 6 s moves on at the first tick after it ends.
  searchPage_->animation->step();
  if (pacing_.tick(search_.running())) searchFinished();
}

void CLinkstepDlg::searchFinished() {
  // The timer is stopped before result(), which joins the worker thread.
  searchTimer_.stop();
  const SearchResult& result = search_.result();
  // The flow keeps its own copy of the rows, which chooseRow reads.
  flow_.setRows(result.rows);
  fillResultRows();
  showFailureNotes(result);
  // With no phone found the failure page shows, else the result page.
  sendMessage(result.phones.empty() ? WM_SHOW_FAILURE : WM_SHOW_RESULT);
}

void CLinkstepDlg::fillResultRows() {
  // A choice left over from an earlier search is dropped before the rows are refilled.
  flow_.clearChoice();
  clearRowButtons();
  for (size_t i = 0; i < resultPage_->rows.size(); ++i) {
    QRadioButton* button = resultPage_->rows[i];
    const auto& row = flow_.rows().rows[i];
    // Empty rows are hidden; a filled row shows the phone name, then its port in brackets.
    button->setVisible(row.has_value());
    if (row) button->setText(QStringLiteral("%1   (%2)").arg(q(row->phone), q(row->port)));
  }
  // preselected is 1-based: 2 checks rows[1] and chooses row 2. The search page is still on show
  // at this point, so OnChooseRow does not enable Next; OnShowResult does, through hasChoice.
  if (flow_.rows().preselected) {
    resultPage_->rows[flow_.rows().preselected - 1]->setChecked(true);
    sendMessage(WM_CHOOSE_ROW, flow_.rows().preselected);
  }
}

// Unchecks every row; an exclusive group keeps one checked otherwise.
void CLinkstepDlg::clearRowButtons() {
  for (QRadioButton* button : resultPage_->rows) {
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  }
}

void CLinkstepDlg::showFailureNotes(const SearchResult& result) {
  QStringList lines;
  // The Bluetooth binding hint shows only when a Bluetooth search found no phone and no candidate
  // port at all.
  if (result.phones.empty() && result.candidatePorts == 0 && flow_.cableKind() == kKindBluetooth)
    lines << text("IDS_FAILPAGE_BTBIND");
  // Busy-port notes are listed only when no phone was found; otherwise an empty list is walked.
  for (const BusyPortNote& note :
       result.phones.empty() ? result.busyPorts : std::vector<BusyPortNote>{})
    lines << common::describePortProblem(q(note.port), note.diagnosis,
                                         [this](const char* name) { return text(name); });
  // A blank line separates the notes, and the label is hidden when there are none.
  failurePage_->busyPorts->setText(lines.join("\n\n"));
  failurePage_->busyPorts->setVisible(!lines.isEmpty());
}

platform::LResult CLinkstepDlg::OnShowResult(WParam, LParam) {
  showPage(resultPage_, "IDS_RESULTPAGE_TITLE");
  // Next is live only if a row is already chosen, as after a preselect.
  setButtons(true, flow_.hasChoice(), true);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowFailure(WParam, LParam) {
  showPage(failurePage_, "IDS_FAILPAGE_TITLE");
  // Back needs a cable page to return to; LinkstepFlow::failureBackEnabled decides.
  setButtons(flow_.failureBackEnabled(), false, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowComplete(WParam, LParam) {
  const ChosenConnection& chosen = flow_.chosen();
  completePage_->details->show(q(chosen.device), q(chosen.phone), q(chosen.port), q(chosen.imei));
  showPage(completePage_, "IDS_COMPLEPAGE_TITLE");
  // The last flag turns Next into Finish, which LinkstepFlow maps to WM_FINISH.
  setButtons(true, true, true, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnShowSecurity(WParam, LParam) {
  showPage(securityPage_, "IDS_SECUPAGE_TITLE");
  setButtons(flow_.securityBackEnabled(), false, true);
  // Each visit starts with no failure or unreachable text and an empty, focused code field.
  securityPage_->failure->hide();
  securityPage_->unreachable->hide();
  securityPage_->code->clear();
  securityPage_->code->setFocus();
  // Prepared again on each visit: the user may have gone back and chosen
  // another phone, whose port and transport code the session must use.
  sendMessage(WM_PREPARE_SECURITY);
  // The session opens only after the prepare message, because it reads the port and transport code
  // that prepareSecurityCheck derives.
  openSecuritySession();
  return 0;
}

void CLinkstepDlg::openSecuritySession() {
  // Port, transport and window handle are copied into the work callable, so a later change to the
  // flow does not reach a call already queued.
  const int port = flow_.securityPort();
  const int transport = flow_.transport();
  const platform::WindowHandle frame = messageHandle();
  // Both callables own the shared flag, which carries the work's result to the completion.
  auto opened = std::make_shared<bool>(false);
  // Set before the call is queued. From now on, leaving the page queues a disconnect, even if the
  // connect has not returned yet.
  sessionMayBeOpen_ = true;
  setSecurityBusy(true);
  // connect is tried only after a successful bind.
  phoneCalls_.run(
      [this, port, transport, frame, opened] {
        *opened = security_.bind(frame) && security_.connect(port, transport, frame);
      },
      [this, opened] {
        setSecurityBusy(false);
        // If the user has left the page by the time the call returns, the result is dropped.
        if (pages_->currentWidget() != securityPage_) return;
        // Said at once: typing a code for a phone that cannot be asked is
        // wasted effort. OK then leads to the failure page.
        securityPage_->unreachable->setVisible(!*opened);
      });
}

void CLinkstepDlg::setSecurityBusy(bool busy) {
  securityPage_->busy->setVisible(busy);
  // OK stays off while a call runs or a pause holds the buttons.
  securityPage_->ok->setEnabled(!busy && !paused_);
  // Back is set only on the security page, so a call that returns after the page changed leaves
  // the new page's buttons alone.
  if (pages_->currentWidget() == securityPage_)
    back_->setEnabled(!busy && !paused_ && flow_.securityBackEnabled());
}

platform::LResult CLinkstepDlg::OnShowPhoneInfo(WParam, LParam) {
  const ChosenConnection& chosen = flow_.chosen();
  phoneInfoPage_->details->show(q(chosen.device), q(chosen.phone), q(chosen.port), q(chosen.imei));
  // The blocker stops setChecked from firing toggled, which would rewrite the connection file with
  // the value just read.
  const QSignalBlocker quiet(phoneInfoPage_->securityAtConnect);
  phoneInfoPage_->securityAtConnect->setChecked(flow_.securityAtConnect());
  showPage(phoneInfoPage_, "IDS_SECUPAGE_TITLE");
  // The phone info page reuses the security page's title.
  setButtons(flow_.securityBackEnabled(), true, true);
  return 0;
}

platform::LResult CLinkstepDlg::OnChooseRow(WParam row, LParam) {
  // chooseRow turns down out-of-range and empty rows. Next is enabled only when the result page is
  // the one on show.
  if (flow_.chooseRow(static_cast<int>(row)) && pages_->currentWidget() == resultPage_)
    next_->setEnabled(true);
  return 0;
}

platform::LResult CLinkstepDlg::OnPrepareSecurity(WParam, LParam) {
  // In security-check mode the recorded connection is loaded. Otherwise an empty optional keeps
  // the row chosen on the result page.
  flow_.prepareSecurityCheck(flow_.securityMode() ? loadRecordedConnection()
                                                  : std::optional<ChosenConnection>{});
  return 0;
}

platform::LResult CLinkstepDlg::OnFinish(WParam, LParam) {
  // A finish before any phone was chosen (a stray message) ends the wizard
  // like a cancel: empty texts must not replace the recorded connection.
  if (!flow_.hasChoice()) return OnEnd(0, 0);
  const ChosenConnection& chosen = flow_.chosen();
  // The launcher is told only if the connection was written; the dialog is accepted either way.
  if (writeConnection(chosen, transportCode(chosen.phone, chosen.device)))
    notifyLauncher(launcherMessageFor(chosen.device));
  accept();
  return 0;
}

platform::LResult CLinkstepDlg::OnEnd(WParam, LParam) {
  // Closes the dialog as rejected, whether reached by cancel, a cancelled search or a stray
  // finish.
  done(QDialog::Rejected);
  return 0;
}

// --- buttons ---------------------------------------------------------------

Page CLinkstepDlg::currentPage() const {
  // The blank page is not in the table, so it maps to Page::None, where Back and Next send
  // nothing.
  const QWidget* page = pages_->currentWidget();
  const std::pair<const QWidget*, Page> pages[] = {{choicePage_, Page::Choice},
                                                   {bluetoothPage_, Page::Bluetooth},
                                                   {usbPage_, Page::Usb},
                                                   {searchPage_, Page::Search},
                                                   {resultPage_, Page::Result},
                                                   {failurePage_, Page::Failure},
                                                   {completePage_, Page::Complete},
                                                   {securityPage_, Page::Security},
                                                   {phoneInfoPage_, Page::PhoneInfo}};
  for (const auto& [widget, name] : pages)
    if (widget == page) return name;
  return Page::None;
}

void CLinkstepDlg::onBack() {
  const Page page = currentPage();
  if (page == Page::Security) {
    // Back on the security page is ignored while a call to the phone is in progress.
    if (phoneCalls_.busy()) return;
    // Leaving the page queues the disconnect for the session opened there.
    leaveSecurityPage();
  } else if (page == Page::Result) {
    // Going back from the result page drops the choice and unchecks every row.
    flow_.clearChoice();
    clearRowButtons();
  }
  // A 0 from backFrom means Back does nothing on this page.
  if (const uint32_t message = flow_.backFrom(page)) sendMessage(message);
}

void CLinkstepDlg::onNext() {
  if (const uint32_t message = flow_.nextFrom(currentPage())) sendMessage(message);
}

void CLinkstepDlg::onCancel() {
  // Cancel during a search only raises the flags. The timer ends the wizard once the search has
  // stopped, and the button is disabled so it cannot be pressed again meanwhile.
  if (pages_->currentWidget() == searchPage_) {
    searchCancelled_ = true;
    search_.cancel();
    cancel_->setEnabled(false);
    return;
  }
  // In security-check mode, cancelling on the failure page tells the launcher the phone is
  // disconnected.
  if (pages_->currentWidget() == failurePage_ && flow_.securityMode())
    notifyLauncher(WM_LAUNCHER_DISCONNECTED);
  // Any open session is let go first; then the wizard ends once the queued calls are done.
  leaveSecurityPage();
  endAfterPhoneCalls();
}

void CLinkstepDlg::reject() {
  // Escape and the close button cancel (also a search in progress), except
  // while a pause holds the buttons.
  if (cancel_->isEnabled() && !paused_) onCancel();
}

void CLinkstepDlg::onSecurityOk() {
  // Ignored while a pause holds the buttons, while a call is in progress, or when the security
  // page is not on show.
  if (paused_ || phoneCalls_.busy() || pages_->currentWidget() != securityPage_) return;
  const std::string code = securityPage_->code->text().toStdString();
  // An empty field is no attempt: it never spends one of the tries.
  if (code.empty()) {
    securityPage_->code->setFocus();
    return;
  }
  // The field is cleared and the old failure text hidden before the phone is asked.
  securityPage_->code->clear();
  securityPage_->failure->hide();
  // Starts as Failed; the work callable overwrites it with the check's verdict.
  auto outcome = std::make_shared<SecurityCheck::Outcome>(SecurityCheck::Outcome::Failed);
  setSecurityBusy(true);
  phoneCalls_.run(
      [this, code, outcome] {
        *outcome = security_.check(code);
        // An accepted code disconnects in the same call, so no separate disconnect is queued
        // later.
        if (*outcome == SecurityCheck::Outcome::Accepted) security_.disconnect();
      },
      [this, outcome] {
        setSecurityBusy(false);
        // The verdict is acted on only if the security page is still on show.
        if (pages_->currentWidget() == securityPage_) checkedCode(*outcome);
      });
}

void CLinkstepDlg::checkedCode(SecurityCheck::Outcome outcome) {
  switch (outcome) {
    case SecurityCheck::Outcome::Accepted:
      // The accepted call has already disconnected, so leaving the page must not queue another
      // disconnect.
      sessionMayBeOpen_ = false;
      afterPause(kAcceptedPauseMs, [this] { sendMessage(WM_SHOW_PHONEINFO); });
      break;
    // A rejected code keeps the session open for another try.
    case SecurityCheck::Outcome::Rejected:
      securityPage_->failure->show();
      securityPage_->code->setFocus();
      break;
    case SecurityCheck::Outcome::Exhausted:
      securityPage_->failure->show();
      // After 3000 ms the session is let go. An empty call is queued behind the disconnect, and
      // its completion pauses another 2000 ms. So the failure page comes at least 5000 ms after
      // the verdict.
      afterPause(kRejectedPauseMs, [this] {
        leaveSecurityPage();
        phoneCalls_.run(
            [] {},
            [this] { afterPause(kAcceptedPauseMs, [this] { sendMessage(WM_SHOW_FAILURE); }); });
      });
      break;
    // Failed goes straight to the failure page, with no pause.
    case SecurityCheck::Outcome::Failed: sendMessage(WM_SHOW_FAILURE); break;
  }
}

void CLinkstepDlg::leaveSecurityPage() {
  // The flag makes a second call do nothing, so each connect gets at most one disconnect.
  if (!sessionMayBeOpen_) return;
  sessionMayBeOpen_ = false;
  phoneCalls_.run([this] { security_.disconnect(); });
}

void CLinkstepDlg::endAfterPhoneCalls() {
  // With no call in progress, the wizard ends at once.
  if (!phoneCalls_.busy()) {
    sendMessage(WM_END);
    return;
  }
  // Otherwise the buttons are held and the busy sign shown. The end is queued as an empty call
  // whose completion sends WM_END.
  for (QWidget* w : std::initializer_list<QWidget*>{back_, next_, cancel_, securityPage_->ok})
    w->setEnabled(false);
  securityPage_->busy->show();
  phoneCalls_.run([] {}, [this] { sendMessage(WM_END); });
}

void CLinkstepDlg::afterPause(int milliseconds, std::function<void()> action) {
  // While paused_ is set, onSecurityOk, reject and setSecurityBusy keep the buttons off.
  paused_ = true;
  for (QWidget* w : std::initializer_list<QWidget*>{back_, next_, cancel_, securityPage_->ok})
    w->setEnabled(false);
  // The buttons are not turned back on here; the page the action leads to sets them through
  // setButtons.
  QTimer::singleShot(milliseconds, this, [this, action = std::move(action)] {
    paused_ = false;
    action();
  });
}

}  // namespace orin::wizard
