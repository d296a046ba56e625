#pragma once
// Watches a serial line for its hang-up (the phone unplugged, the far end
// of a pseudo-terminal closed) from a thread of its own, without reading
// from it, so the calls that use the line are never disturbed.
#include <atomic>
#include <functional>
#include <thread>

namespace orin::ferrylink {

class LineWatch {
 public:
  ~LineWatch() { stop(); }
  // Watches fd, which must stay open until stop(); once it hangs up,
  // onHangUp is called every few milliseconds until it returns true or the
  // watch is stopped. onHangUp must never block.
  void start(int fd, std::function<bool()> onHangUp);
  // Ends the watch and waits for its thread; called on that thread itself
  // (from onHangUp), it only marks the watch ended.
  void stop();

 private:
  void run(int fd, const std::function<bool()>& onHangUp);

  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace orin::ferrylink
