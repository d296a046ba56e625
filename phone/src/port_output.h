#pragma once
// What a port service sends back: a queue of byte chunks, each due a delay
// after the one before it, possibly ending with the phone being pulled out.
#include <chrono>
#include <deque>
#include <string>

namespace orin::phone {

struct OutputChunk {
  std::chrono::milliseconds delay{0};  // wait this long after the previous chunk
  std::string bytes;
  bool hangUp = false;  // after these bytes the phone disappears
};

class PortOutput {
 public:
  void send(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // After everything queued so far, the phone is gone (all its ports close).
  void hangUp();

  bool empty() const { return chunks_.empty(); }
  const OutputChunk& front() const { return chunks_.front(); }
  OutputChunk& front() { return chunks_.front(); }
  void pop() { chunks_.pop_front(); }
  // Everything queued, in order, ignoring the delays.
  std::string text() const;
  const std::deque<OutputChunk>& chunks() const { return chunks_; }
  void clear() { chunks_.clear(); }

 private:
  std::deque<OutputChunk> chunks_;
};

}  // namespace orin::phone
