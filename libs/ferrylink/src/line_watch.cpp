/*
 * Runs a thread that polls a descriptor for a hang-up every 100 ms. Once the hang-up comes, it
 * calls the callback until the callback accepts or the watch is stopped.
 */
#include "line_watch.h"

#include <poll.h>

#include <chrono>

namespace orin::ferrylink {

namespace {
constexpr int kPollMs = 100;
constexpr auto kRetry = std::chrono::milliseconds(20);
}  // namespace

void LineWatch::start(int fd, std::function<bool()> onHangUp) {
  stop();
  stop_ = false;
  thread_ = std::thread([this, fd, onHangUp = std::move(onHangUp)] { run(fd, onHangUp); });
}

void LineWatch::stop() {
  stop_ = true;
  // A thread cannot join itself, so a stop from inside the callback only sets the flag.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LineWatch::run(int fd, const std::function<bool()>& onHangUp) {
  while (!stop_) {
    // No events asked for: poll reports only a hang-up or an error.
    pollfd line{fd, 0, 0};
    // A timeout or a failed poll just loops, so stop_ is seen within 100 ms.
    if (poll(&line, 1, kPollMs) <= 0) continue;
    if (!(line.revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
    while (!stop_ && !onHangUp()) std::this_thread::sleep_for(kRetry);
    return;
  }
}

}  // namespace orin::ferrylink
