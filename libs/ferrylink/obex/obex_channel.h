#pragma once
// Whole OBEX packets over a file descriptor (a serial line or a
// pseudo-terminal): reads a packet with a deadline, writes one completely.
// The descriptor stays owned by the caller.
#include <atomic>
#include <chrono>

#include "obex_codec.h"

namespace orin::obex {

enum class LinkStatus { Ok, Timeout, Closed, Malformed, Cancelled };

class PacketChannel {
 public:
  explicit PacketChannel(int fd) : fd_(fd) {}

  // Reads the next packet of at most `maxSize` bytes. `cancel`, when given,
  // is looked at every 50 ms while waiting.
  LinkStatus read(Bytes& packet, std::chrono::milliseconds timeout, size_t maxSize = kMaxPacket,
                  const std::atomic<bool>* cancel = nullptr);
  LinkStatus write(const Bytes& packet,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Bytes received after the last packet (kept for the next read).
  void clearPending() { pending_.clear(); }
  // Drops everything received so far: what the peer sent before a request
  // cannot be the answer to it (a late answer, the rest of an earlier
  // session). A terminal's input queue is flushed too.
  void discardInput();
  // Reads and drops what arrives until nothing has come for `gap`, at most
  // for `limit`. False when the line closed.
  bool waitForQuiet(std::chrono::milliseconds gap, std::chrono::milliseconds limit);
  int fd() const { return fd_; }

 private:
  int fd_;
  Bytes pending_;
};

}  // namespace orin::obex
