#pragma once
// Runs blocking calls one after another on a thread of their own and hands
// each result back on the thread that owns this object, so that a window
// stays responsive while a phone takes seconds to answer.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orin::wizard {

class SerialWorker : public QObject {
  Q_OBJECT
 public:
  explicit SerialWorker(QObject* parent = nullptr);
  // Waits for the call in progress and drops the ones not yet started.
  ~SerialWorker() override;

  // Queues `work`; `done` runs afterwards on this object's thread (not at
  // all when the worker is destroyed first).
  void run(std::function<void()> work, std::function<void()> done = {});
  // A call is queued or running.
  bool busy() const { return pending_ > 0; }

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  int pending_ = 0;  // touched on the owner's thread only
  std::thread thread_;
};

}  // namespace orin::wizard
