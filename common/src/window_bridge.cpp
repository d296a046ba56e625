#include "orin/common/window_bridge.h"

#include <condition_variable>
#include <mutex>

namespace orin::common {

void MessageMap::add(uint32_t message, Handler handler) { handlers_[message] = std::move(handler); }

platform::LResult MessageMap::dispatch(const platform::WindowMessage& message) const {
  auto it = handlers_.find(message.message);
  return it == handlers_.end() ? 0 : it->second(message.wParam, message.lParam);
}

// What the listener thread and the GUI thread share. It outlives the bridge
// while a listener call still waits, so the wait never touches freed memory.
struct WindowMessageBridge::Shared {
  std::mutex mutex;
  std::condition_variable done;
  bool closing = false;
};

namespace {
struct PendingCall {
  platform::LResult result = 0;
  bool finished = false;
};
}  // namespace

WindowMessageBridge::WindowMessageBridge(Dispatch dispatch, QObject* parent)
    : QObject(parent), dispatch_(std::move(dispatch)), shared_(std::make_shared<Shared>()) {
  queue_.setWakeup([this] {
    QMetaObject::invokeMethod(this, &WindowMessageBridge::drainQueue, Qt::QueuedConnection);
  });
}

WindowMessageBridge::~WindowMessageBridge() {
  {
    // Release listener calls that wait for a GUI thread that will not answer
    // any more; then the listener thread can be joined without a deadlock.
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->done.notify_all();
  window_.reset();
  queue_.setWakeup(nullptr);
}

bool WindowMessageBridge::registerTitle(const std::string& title, const std::string& className) {
  // A send from the GUI thread itself (a library this dialog calls that
  // notifies the dialog) runs the handler at once, as on Windows.
  auto window = std::make_unique<platform::TopLevelWindow>(
      title,
      [this](const platform::WindowMessage& message) { return deliverFromListener(message); },
      [this](const platform::WindowMessage& message) { return dispatch_(message); }, className);
  if (!window->valid()) return false;
  window_ = std::move(window);
  return true;
}

platform::WindowHandle WindowMessageBridge::handle() const { return queue_.handle(); }

platform::LResult WindowMessageBridge::deliverFromListener(const platform::WindowMessage& message) {
  auto shared = shared_;
  auto pending = std::make_shared<PendingCall>();
  // Queued to the GUI thread; Qt drops the call if the bridge is gone first.
  QMetaObject::invokeMethod(
      this,
      [this, shared, pending, message] {
        const platform::LResult result = dispatch_(message);
        {
          std::lock_guard lock(shared->mutex);
          pending->result = result;
          pending->finished = true;
        }
        shared->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(shared->mutex);
  shared->done.wait(lock, [&] { return pending->finished || shared->closing; });
  return pending->result;
}

void WindowMessageBridge::drainQueue() {
  for (const platform::WindowMessage& message : queue_.drain()) dispatch_(message);
}

}  // namespace orin::common
