#pragma once
// Notifications to the caller's windows. Each posted record is owned here,
// never changed after posting, and kept until the second reset() after it
// (the job after next starts), so a window may still read the records of
// the job before the running one, after the session has ended too.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Ferrylink.h"
#include "orin/platform/window.h"

namespace orin::ferrylink {

class Notifier {
 public:
  void reset();
  void progress(FeryWindow window, const FeryProgress& record);
  // A language text with up to one text value (kind FERY_NOTICE_VALUE1) or
  // none (FERY_NOTICE_PLAIN).
  void notice(FeryWindow window, const char* textName, const std::string& value = {});
  static void agentEnded(FeryWindow window, int32_t reason);

 private:
  std::mutex mutex_;
  struct Records {
    std::vector<std::unique_ptr<FeryProgress>> progress;
    std::vector<std::unique_ptr<FeryNotice>> notices;
  };
  Records current_, previous_;
};

// Copies text into a FERY_TEXT_MAX buffer, cut so the terminator fits.
void copyText(char* buffer, const std::string& text);

}  // namespace orin::ferrylink
