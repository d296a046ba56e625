/*
 * Keeps the records behind window notifications alive after they are posted. progress() and
 * notice() store each record in current_ under the mutex, then post its address, and agentEnded()
 * posts a bare code. reset() moves current_ into previous_, so records survive one job switch.
 */
#include "notifier.h"

#include <cstring>

namespace orin::ferrylink {

// Copies at most FERY_TEXT_MAX - 1 bytes so the terminator always lands inside the buffer. Longer
// text is cut, and empty text leaves just the terminator.
void copyText(char* buffer, const std::string& text) {
  if (!buffer) return;
  size_t size = std::min(text.size(), size_t(FERY_TEXT_MAX - 1));
  std::memcpy(buffer, text.data(), size);
  buffer[size] = '\0';
}

// Assigning over previous_ destroys the records from two resets back. Only those are freed; the
// last job's records stay readable.
void Notifier::reset() {
  std::lock_guard lock(mutex_);
  previous_ = std::move(current_);
  current_ = {};
}

void Notifier::progress(FeryWindow window, const FeryProgress& record) {
  if (!window) return;
  auto owned = std::make_unique<FeryProgress>(record);
  // The raw pointer is taken before the unique_ptr is moved into current_. The record is stored
  // before posting so it already exists when the window reads it.
  FeryProgress* posted = owned.get();
  {
    std::lock_guard lock(mutex_);
    current_.progress.push_back(std::move(owned));
  }
  platform::postMessage(window, FERY_MSG_PROGRESS, reinterpret_cast<platform::WParam>(posted), 0);
}

void Notifier::notice(FeryWindow window, const char* textName, const std::string& value) {
  if (!window) return;
  auto owned = std::make_unique<FeryNotice>();
  if (value.empty()) {
    owned->kind = FERY_NOTICE_PLAIN;
  } else {
    owned->kind = FERY_NOTICE_VALUE1;
    copyText(owned->text1, value);
    // value1 points into the record's own text1, so it stays valid exactly as long as the record
    // does.
    owned->value1 = reinterpret_cast<intptr_t>(owned->text1);
  }
  FeryNotice* posted = owned.get();
  {
    std::lock_guard lock(mutex_);
    current_.notices.push_back(std::move(owned));
  }
  platform::postMessage(window, FERY_MSG_NOTICE, reinterpret_cast<platform::WParam>(textName),
                        reinterpret_cast<platform::LParam>(posted));
}

void Notifier::agentEnded(FeryWindow window, int32_t reason) {
  if (window)
    platform::postMessage(window, FERY_MSG_AGENT, static_cast<platform::WParam>(reason), 0);
}

}  // namespace orin::ferrylink
