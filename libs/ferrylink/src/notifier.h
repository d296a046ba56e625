#pragma once
// Notifications to the caller's windows. Each posted record is owned here,
// never changed after posting, and kept until reset() (the start of the
// next job or the end of the session), so the window may read it late.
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
  std::vector<std::unique_ptr<FeryProgress>> progress_;
  std::vector<std::unique_ptr<FeryNotice>> notices_;
};

// Copies text into a FERY_TEXT_MAX buffer, cut so the terminator fits.
void copyText(char* buffer, const std::string& text);

}  // namespace orin::ferrylink
