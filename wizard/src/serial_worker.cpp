#include "serial_worker.h"

#include <QMetaObject>

namespace orin::wizard {

SerialWorker::SerialWorker(QObject* parent) : QObject(parent), thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_one();
  thread_.join();
}

void SerialWorker::run(std::function<void()> work, std::function<void()> done) {
  ++pending_;
  auto job = [this, work = std::move(work), done = std::move(done)] {
    work();
    // The destructor waits for a running call, so this object is alive here;
    // a finishing step still queued when it is destroyed is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, done] {
          --pending_;
          if (done) done();
        },
        Qt::QueuedConnection);
  };
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace orin::wizard
