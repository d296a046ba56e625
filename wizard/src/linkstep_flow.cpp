/*
 * Implements the wizard's page rules: how long the search page stays up, which message Back and
 * Next send from each page, which buttons are live, and what the user chose. The dialog calls
 * chooseRow or clearChoice as the rows change. Before a code check it calls prepareSecurityCheck,
 * which derives the transport code and port number from chosen_.
 */
#include "linkstep_flow.h"

namespace orin::wizard {

bool SearchPacing::tick(bool searchRunning) {
  ++ticks_;
  // With the default of 19, tick returns false for ticks 1 to 18 whatever the search does. From
  // tick 19 on, it returns true as soon as the search has stopped.
  return ticks_ >= minimumTicks_ && !searchRunning;
}

LinkstepFlow::LinkstepFlow(bool securityMode, bool securityAtConnect)
    : securityMode_(securityMode), securityAtConnect_(securityAtConnect) {}

uint32_t LinkstepFlow::firstPage() const {
  return securityMode_ ? WM_SHOW_SECURITY : WM_SHOW_CHOICE;
}

uint32_t LinkstepFlow::cablePage() const {
  return cableKind_ == kKindBluetooth ? WM_SHOW_BLUETOOTH : WM_SHOW_USB;
}

uint32_t LinkstepFlow::resultNext() const {
  return securityAtConnect_ ? WM_SHOW_SECURITY : WM_SHOW_COMPLETE;
}

uint32_t LinkstepFlow::completeBack() const {
  return securityMode_ ? WM_SHOW_PHONEINFO : WM_SHOW_RESULT;
}

uint32_t LinkstepFlow::backFrom(Page page) const {
  switch (page) {
    case Page::Bluetooth:
    case Page::Usb: return WM_SHOW_CHOICE;
    case Page::Result:
    case Page::Failure: return cablePage();
    case Page::Security:
    case Page::PhoneInfo: return WM_SHOW_RESULT;
    case Page::Complete: return completeBack();
    case Page::None:
    case Page::Choice:
    case Page::Search: break;
  }
  return 0;
}

uint32_t LinkstepFlow::nextFrom(Page page) const {
  switch (page) {
    case Page::Bluetooth:
    case Page::Usb: return WM_SHOW_SEARCH;
    case Page::Result: return resultNext();
    case Page::PhoneInfo: return WM_SHOW_COMPLETE;
    case Page::Complete: return WM_FINISH;
    case Page::None:
    case Page::Choice:
    case Page::Search:
    case Page::Failure:
    case Page::Security: break;
  }
  return 0;
}

bool LinkstepFlow::failureBackEnabled() const {
  // cableKind_ stays 0 until a cable kind is chosen, as when the wizard opened on the security
  // page.
  return !securityAtConnect_ && !securityMode_ && cableKind_ != 0;
}

bool LinkstepFlow::chooseRow(int row) {
  // Rows are 1-based: row 1 reads rows_.rows[0]. A row of 0, a row above kResultRows or an empty
  // row returns false and keeps the earlier choice.
  if (row < 1 || row > kResultRows || !rows_.rows[row - 1]) return false;
  chosen_ = *rows_.rows[row - 1];
  chosenRow_ = row;
  return true;
}

void LinkstepFlow::clearChoice() {
  chosenRow_ = 0;
  chosen_ = {};
}

void LinkstepFlow::prepareSecurityCheck(const std::optional<ChosenConnection>& recorded) {
  if (securityMode_) {
    // With no record, placeholder texts fill the connection and recordLoaded_ stays false.
    // hasChoice then stays false, so a later finish ends the wizard like a cancel.
    chosen_ = recorded.value_or(ChosenConnection{"NONE", "NONE", "Not Found", "", ""});
    recordLoaded_ = recorded.has_value();
  }
  // Outside security-check mode, these come from the row chosen on the result page.
  transport_ = transportCode(chosen_.phone, chosen_.device);
  securityPort_ = securityPortNumber(chosen_.port);
}

}  // namespace orin::wizard
