#pragma once
// A single-threaded poll loop: descriptors with callbacks, one-shot timers,
// and SIGTERM, SIGINT and SIGHUP taken through a signalfd so that a stop
// request is just another event.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace orin::phone {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using FdCallback = std::function<void(short revents)>;
  using TimerId = uint64_t;

  // Blocks the stop signals for the process and turns them into a stop.
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool valid() const { return signalFd_ >= 0; }

  void watch(int fd, short events, FdCallback callback);
  void setEvents(int fd, short events);
  void unwatch(int fd);

  TimerId addTimer(std::chrono::milliseconds delay, std::function<void()> callback);
  void cancelTimer(TimerId id);

  // Runs until a stop signal arrives.
  void run();

 private:
  struct Watch {
    short events;
    FdCallback callback;
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> callback;
  };
  int pollTimeout() const;
  void runDueTimers();

  int signalFd_ = -1;
  bool running_ = false;
  std::map<int, Watch> watches_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
};

}  // namespace orin::phone
