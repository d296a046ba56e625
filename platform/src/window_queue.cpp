// In-process window handles and the post queue behind MessageQueue.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "orin/platform/errors.h"
#include "orin/platform/window.h"
#include "window_handles.h"

namespace orin::platform {

namespace detail {

namespace {

// A single table shared by the whole process; lastHandle only grows, so the first handle is 1 and
// 0 is never handed out.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<WindowHandle, std::shared_ptr<PostTarget>> targets;
  WindowHandle lastHandle = 0;
};

HandleTable& handleTable() {
  static HandleTable* table = new HandleTable;  // never destroyed: posts may come during exit
  return *table;
}

}  // namespace

// Incrementing the counter and inserting happen under one lock, so two registrations at the same
// moment never get the same handle.
WindowHandle registerPostTarget(std::shared_ptr<PostTarget> target) {
  HandleTable& table = handleTable();
  std::lock_guard lock(table.mutex);
  const WindowHandle handle = ++table.lastHandle;
  table.targets.emplace(handle, std::move(target));
  return handle;
}

void unregisterPostTarget(WindowHandle handle) {
  HandleTable& table = handleTable();
  std::lock_guard lock(table.mutex);
  table.targets.erase(handle);
}

// Returns a copy of the shared pointer, so the target stays alive for the caller's post even if it
// is unregistered meanwhile.
std::shared_ptr<PostTarget> findPostTarget(WindowHandle handle) {
  HandleTable& table = handleTable();
  std::lock_guard lock(table.mutex);
  auto it = table.targets.find(handle);
  return it == table.targets.end() ? nullptr : it->second;
}

}  // namespace detail

namespace {

// The queue of one MessageQueue. The wake-up runs under its own mutex so that
// closing the mailbox waits for a wake-up in progress and none runs after it.
class Mailbox : public detail::PostTarget {
 public:
  // The condition variable is notified after mutex_ is released, so a woken waiter can take the
  // lock at once. A post that passed the closed_ check just before close() then meets
  // wakeupMutex_: either close() has already cleared wakeup_, or close() waits for this call to
  // finish.
  bool post(const WindowMessage& message) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      messages_.push_back(message);
    }
    arrived_.notify_all();
    std::lock_guard lock(wakeupMutex_);
    if (wakeup_) wakeup_();
    return true;
  }

  void setWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(wakeupMutex_);
    wakeup_ = std::move(wakeup);
  }

  std::vector<WindowMessage> drain() {
    std::lock_guard lock(mutex_);
    return takeAll();
  }

  // Returns as soon as a message is queued or when the timeout runs out, with an empty result on
  // timeout. A zero timeout returns only what is already queued.
  std::vector<WindowMessage> wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); });
    return takeAll();
  }

  // Once closed_ is set, post() returns false, and postMessage reports that as an invalid handle.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      messages_.clear();
    }
    setWakeup(nullptr);
  }

 private:
  std::vector<WindowMessage> takeAll() {
    std::vector<WindowMessage> taken(messages_.begin(), messages_.end());
    messages_.clear();
    return taken;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<WindowMessage> messages_;
  bool closed_ = false;
  std::mutex wakeupMutex_;
  std::function<void()> wakeup_;
};

std::shared_ptr<Mailbox> mailboxOf(WindowHandle handle) {
  // Only MessageQueue registers Mailbox targets under its own handle.
  return std::static_pointer_cast<Mailbox>(detail::findPostTarget(handle));
}

}  // namespace

MessageQueue::MessageQueue() : handle_(detail::registerPostTarget(std::make_shared<Mailbox>())) {}

// The mailbox is fetched before unregistering because findPostTarget no longer finds it
// afterwards. Closing it refuses posts from callers that still hold the target.
MessageQueue::~MessageQueue() {
  auto mailbox = mailboxOf(handle_);
  detail::unregisterPostTarget(handle_);
  mailbox->close();
}

void MessageQueue::setWakeup(std::function<void()> wakeup) {
  mailboxOf(handle_)->setWakeup(std::move(wakeup));
}

std::vector<WindowMessage> MessageQueue::drain() { return mailboxOf(handle_)->drain(); }

std::vector<WindowMessage> MessageQueue::wait(std::chrono::milliseconds timeout) {
  return mailboxOf(handle_)->wait(timeout);
}

// A handle that was never issued, one already unregistered and a closed mailbox all give
// kErrorInvalidWindowHandle; posted messages carry no data block.
bool postMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  auto target = detail::findPostTarget(window);
  if (!target || !target->post(WindowMessage{message, wParam, lParam, {}})) {
    setLastError(kErrorInvalidWindowHandle);
    return false;
  }
  return true;
}

}  // namespace orin::platform
