/*
 * Moves whole OBEX packets across a caller-owned descriptor, and bounds every wait with a deadline
 * by calling poll first. read adds arriving bytes to pending_ and cuts a packet off its front once
 * the length in its first three bytes is covered, so the start of a following packet stays
 * buffered for the next call. discardInput and waitForQuiet empty pending_ and drain the
 * descriptor before a new exchange. write loops until every byte is accepted.
 */
#include "obex_channel.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orin::obex {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, clamped at zero; callers treat 0 as expiry, never as an
// endless poll.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// The buffer is checked before any wait, so a packet already complete in pending_ returns without
// touching the descriptor. A size of 0 (announcedSize's mark for an impossible size) or one above
// maxSize gives Malformed and leaves pending_ as it was.
LinkStatus PacketChannel::read(Bytes& packet, std::chrono::milliseconds timeout, size_t maxSize,
                               const std::atomic<bool>* cancel) {
  const auto deadline = Clock::now() + timeout;
  uint8_t buffer[65536];
  for (;;) {
    if (auto size = announcedSize(pending_.data(), pending_.size())) {
      if (*size == 0 || *size > maxSize) return LinkStatus::Malformed;
      if (pending_.size() >= *size) {
        packet.assign(pending_.begin(), pending_.begin() + *size);
        pending_.erase(pending_.begin(), pending_.begin() + *size);
        return LinkStatus::Ok;
      }
    }
    // Cancellation is only looked at when no whole packet is buffered, so a ready packet wins over
    // a cancel request.
    if (cancel && cancel->load()) return LinkStatus::Cancelled;
    int wait = remainingMs(deadline);
    if (wait == 0) return LinkStatus::Timeout;
    pollfd p{fd_, POLLIN, 0};
    // With a cancel flag the wait is cut into slices of at most 50 ms; e.g. with 2000 ms left it
    // polls 50 ms, then loops and checks the flag again.
    int ready = ::poll(&p, 1, cancel ? std::min(wait, 50) : wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return LinkStatus::Closed;
    }
    if (ready == 0) continue;
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.insert(pending_.end(), buffer, buffer + got);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      return LinkStatus::Closed;
    } else if (p.revents & (POLLHUP | POLLERR)) {
      return LinkStatus::Closed;
    }
  }
}

// Zero-timeout polls and reads stop as soon as nothing is ready or a read returns 0 or fails; at
// most 64 × 4096 = 262144 bytes are drained.
void PacketChannel::discardInput() {
  pending_.clear();
  tcflush(fd_, TCIFLUSH);  // fails harmlessly on a descriptor that is no terminal
  uint8_t buffer[4096];
  for (int reads = 0; reads < 64; ++reads) {  // a peer that never stops is not waited out
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN) || ::read(fd_, buffer, sizeof buffer) <= 0)
      return;
  }
}

// Each poll waits for the smaller of gap and the time left. A poll that times out returns true,
// and so does reaching giveUp, even while data still flows. Only end-of-file or a hard error gives
// false.
bool PacketChannel::waitForQuiet(std::chrono::milliseconds gap, std::chrono::milliseconds limit) {
  const auto giveUp = Clock::now() + limit;
  pending_.clear();
  uint8_t buffer[4096];
  for (;;) {
    int wait = std::min(static_cast<int>(gap.count()), remainingMs(giveUp));
    if (wait == 0) return true;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0) return true;
    if (ready < 0) continue;
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
  }
}

// A partial write advances done and retries at once; POLLOUT is awaited only after a zero or
// refused write. The deadline covers the whole packet.
LinkStatus PacketChannel::write(const Bytes& packet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  size_t done = 0;
  while (done < packet.size()) {
    ssize_t put = ::write(fd_, packet.data() + done, packet.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) return LinkStatus::Closed;
    int wait = remainingMs(deadline);
    if (wait == 0) return LinkStatus::Timeout;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, wait) < 0 && errno != EINTR) return LinkStatus::Closed;
    // After a timeout or EINTR revents is 0, so the loop writes again and the next remainingMs
    // decides Timeout.
    if (p.revents & (POLLHUP | POLLERR)) return LinkStatus::Closed;
  }
  return LinkStatus::Ok;
}

}  // namespace orin::obex
