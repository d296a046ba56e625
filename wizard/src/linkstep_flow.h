#pragma once
// The wizard's page rules, apart from any widget: which page follows which,
// which buttons are live, what the user chose and what the checks get.
#include <cstdint>
#include <optional>

#include "found_phone.h"
#include "page_messages.h"

namespace orin::wizard {

// The search page stays up for a minimum number of timer ticks and for as
// long as the search runs.
class SearchPacing {
 public:
  static constexpr int kTickMilliseconds = 200;
  static constexpr int kMinimumTicks = 19;  // 3.8 seconds

  explicit SearchPacing(int minimumTicks = kMinimumTicks) : minimumTicks_(minimumTicks) {}

  void restart() { ticks_ = 0; }
  // Counts one tick; true when the page may move on.
  bool tick(bool searchRunning);
  int ticks() const { return ticks_; }
  int minimumTicks() const { return minimumTicks_; }

 private:
  int minimumTicks_;
  int ticks_ = 0;
};

// The pages of the wizard, as the frame shows them.
enum class Page {
  None,
  Choice,
  Bluetooth,
  Usb,
  Search,
  Result,
  Failure,
  Complete,
  Security,
  PhoneInfo
};

class LinkstepFlow {
 public:
  LinkstepFlow(bool securityMode, bool securityAtConnect);

  bool securityMode() const { return securityMode_; }
  bool securityAtConnect() const { return securityAtConnect_; }
  void setSecurityAtConnect(bool on) { securityAtConnect_ = on; }
  int cableKind() const { return cableKind_; }
  void setCableKind(int kind) { cableKind_ = kind; }

  // The first page: the security code page in security-check mode, else
  // the choice page.
  uint32_t firstPage() const;
  // The cable page of the current kind.
  uint32_t cablePage() const;
  uint32_t resultNext() const;
  uint32_t completeBack() const;
  // The page message that the BACK and NEXT buttons send on a page; 0 when
  // the button does nothing there.
  uint32_t backFrom(Page page) const;
  uint32_t nextFrom(Page page) const;
  // BACK on the failure page: there must be a cable page to go back to.
  bool failureBackEnabled() const;
  // BACK on the security code and phone info pages.
  bool securityBackEnabled() const { return !securityMode_; }

  void setRows(const ResultRows& rows) { rows_ = rows; }
  const ResultRows& rows() const { return rows_; }
  // Makes the row the chosen connection; false for an empty row.
  bool chooseRow(int row);
  void clearChoice();
  // A row was chosen, or in security-check mode the recorded connection
  // was loaded.
  bool hasChoice() const { return chosenRow_ != 0 || (securityMode_ && recordLoaded_); }
  const ChosenConnection& chosen() const { return chosen_; }

  // Before the security check: in security-check mode the chosen connection
  // is the recorded one (or placeholders when there is none). Then the
  // transport code and port number are derived from it.
  void prepareSecurityCheck(const std::optional<ChosenConnection>& recorded);
  int transport() const { return transport_; }
  int securityPort() const { return securityPort_; }

 private:
  bool securityMode_;
  bool securityAtConnect_;
  int cableKind_ = 0;
  ResultRows rows_;
  int chosenRow_ = 0;
  bool recordLoaded_ = false;
  ChosenConnection chosen_;
  int transport_ = 0;
  int securityPort_ = 0;
};

}  // namespace orin::wizard
