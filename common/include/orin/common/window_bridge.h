#pragma once
// The Qt side of the platform's window messages.
//
// MessageMap is a dialog's one table from message number to handler.
// WindowMessageBridge registers a dialog as a titled top-level window and
// delivers what arrives to the map on the GUI thread: messages from other
// processes come in on the platform's listener thread and wait there for the
// handler's result, which goes back to the sender; a send from the GUI
// thread to its own window runs the handler directly; in-process posts to
// the bridge's handle are drained on the GUI thread.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "orin/platform/window.h"

namespace orin::common {

class MessageMap {
 public:
  using Handler = std::function<platform::LResult(platform::WParam, platform::LParam)>;

  void add(uint32_t message, Handler handler);
  // The handler's result; 0 for a message the map does not know.
  platform::LResult dispatch(const platform::WindowMessage& message) const;

 private:
  std::unordered_map<uint32_t, Handler> handlers_;
};

class WindowMessageBridge : public QObject {
  Q_OBJECT
 public:
  using Dispatch = std::function<platform::LResult(const platform::WindowMessage&)>;

  explicit WindowMessageBridge(Dispatch dispatch, QObject* parent = nullptr);
  ~WindowMessageBridge() override;

  // Makes the window findable by title from other processes. False when the
  // title could not be registered (for example another window holds it).
  bool registerTitle(const std::string& title, const std::string& className = {});
  // Handle for in-process posts (platform::postMessage(WindowHandle, ...)),
  // e.g. from a library's worker thread.
  platform::WindowHandle handle() const;

 private:
  struct Shared;
  platform::LResult deliverFromListener(const platform::WindowMessage& message);
  void drainQueue();

  Dispatch dispatch_;
  std::shared_ptr<Shared> shared_;
  platform::MessageQueue queue_;
  std::unique_ptr<platform::TopLevelWindow> window_;
};

}  // namespace orin::common
