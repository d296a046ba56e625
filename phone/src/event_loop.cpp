/*
 * Runs the process's single-threaded poll loop. Each pass of run rebuilds the pollfd list from the
 * signalfd and watches_, waits no longer than the nearest timer, dispatches ready descriptors,
 * then fires due timers. Stop signals are blocked in the constructor and read through the
 * signalfd, so a stop is seen only as readiness on the first poll entry.
 */
#include "event_loop.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace orin::phone {

EventLoop::EventLoop() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  // If blocking fails, signalFd_ stays -1 and valid() reports false.
  if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) == 0)
    signalFd_ = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
}

EventLoop::~EventLoop() {
  if (signalFd_ >= 0) close(signalFd_);
}

void EventLoop::watch(int fd, short events, FdCallback callback) {
  watches_[fd] = Watch{events, std::move(callback)};
}

void EventLoop::setEvents(int fd, short events) {
  if (auto it = watches_.find(fd); it != watches_.end()) it->second.events = events;
}

void EventLoop::unwatch(int fd) { watches_.erase(fd); }

EventLoop::TimerId EventLoop::addTimer(std::chrono::milliseconds delay,
                                       std::function<void()> callback) {
  TimerId id = nextTimer_++;
  timers_[id] = Timer{Clock::now() + delay, std::move(callback)};
  return id;
}

void EventLoop::cancelTimer(TimerId id) { timers_.erase(id); }

int EventLoop::pollTimeout() const {
  if (timers_.empty()) return -1;
  // Rounded up so poll does not return before the earliest timer is due; an overdue timer gives 0,
  // and no timer gives -1, an unbounded wait.
  auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
              })->second.due;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX));
}

void EventLoop::runDueTimers() {
  const auto now = Clock::now();
  std::vector<TimerId> due;
  // Due ids are gathered first because callbacks may add or cancel timers. Each callback is moved
  // out and its entry erased before it runs, so cancelling its own id finds nothing.
  for (const auto& [id, timer] : timers_)
    if (timer.due <= now) due.push_back(id);
  for (TimerId id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier callback
    auto callback = std::move(it->second.callback);
    timers_.erase(it);
    callback();
  }
}

void EventLoop::run() {
  running_ = true;
  while (running_) {
    std::vector<pollfd> fds;
    fds.push_back({signalFd_, POLLIN, 0});
    for (const auto& [fd, w] : watches_) fds.push_back({fd, w.events, 0});
    int ready = poll(fds.data(), fds.size(), pollTimeout());
    // EINTR only restarts the pass; any other poll error ends run without a stop.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      if (fds[0].revents) {
        running_ = false;
        break;
      }
      for (size_t i = 1; i < fds.size() && running_; ++i) {
        if (!fds[i].revents) continue;
        auto it = watches_.find(fds[i].fd);
        if (it == watches_.end()) continue;  // removed by an earlier callback
        // Copied before the call, so a callback that unwatches its own descriptor does not destroy
        // the function it is running in.
        auto callback = it->second.callback;
        callback(fds[i].revents);
      }
    }
    if (running_) runDueTimers();
  }
}

}  // namespace orin::phone
