#pragma once
// The client side of an OBEX File Transfer session over a descriptor.
// Every exchange waits at most the answer time-out; a cancel flag set from
// another thread makes a running GET or PUT send ABORT and end.
//
// The line may hold what an abandoned session left: answers still on their
// way, or a phone still inside a packet it will never get the rest of. So
// input is dropped when the client starts and before every request (only
// what arrives after a request can answer it), CONNECT takes only an answer
// shaped like a CONNECT answer, and a CONNECT that gets none is sent again
// once the line has been quiet long enough for the phone to give up the
// packet. A client that connected and ends without DISCONNECT (a failure
// path) sends it as it goes.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "obex_channel.h"
#include "obex_codec.h"

namespace orin::ferrylink {

using obex::Bytes;
using obex::LinkStatus;

// How an exchange ended.
enum class Outcome {
  Ok,
  Refused,    // the phone answered with an error code (refusal())
  LinkLost,   // the line closed
  Silent,     // no answer within the time-out
  Malformed,  // a packet that breaks the protocol
  Cancelled,
};

class ObexClient {
 public:
  ObexClient(int fd, const std::atomic<bool>* cancel,
             std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(5000));
  ~ObexClient();
  ObexClient(const ObexClient&) = delete;
  ObexClient& operator=(const ObexClient&) = delete;

  // CONNECT with a target and extra headers; the answer in *answer.
  Outcome connect(const Bytes& target, std::vector<obex::Header> extra = {},
                  obex::Packet* answer = nullptr);
  Outcome disconnect();
  // SETPATH: "" = root; ".." = parent; else into the named folder.
  Outcome setPath(const std::string& name);
  Outcome setPathAbsolute(const std::string& phonePath);  // "/Sounds/sub"

  // Called with each body piece and the announced total (0 when unknown);
  // returning false stops the GET with ABORT (the outcome is still Ok).
  // A peer that keeps answering "Continue" without body bytes ends it as
  // Malformed, one too slow for the whole object (after twelve answer
  // time-outs, less than 2 KB/s) as Silent.
  using Sink = std::function<bool(const uint8_t* data, size_t size, uint64_t total)>;
  Outcome get(const std::string& name, const std::string& type, const Sink& sink,
              uint64_t maxSize = UINT64_MAX);
  Outcome getText(const std::string& type, std::string& text, uint64_t maxSize);

  // Reads up to `size` bytes into the buffer; returns the count, 0 at end,
  // -1 on error.
  using Source = std::function<ssize_t(uint8_t* buffer, size_t size)>;
  using Progress = std::function<void(uint64_t done)>;
  Outcome put(const std::string& name, uint64_t length, const Source& source,
              const Progress& progress);
  Outcome remove(const std::string& name);
  // ACTION move: renames a file of the current folder.
  Outcome rename(const std::string& from, const std::string& to);

  uint8_t refusal() const { return refusal_; }

 private:
  Outcome exchange(const obex::Packet& request, obex::Packet& answer,
                   obex::Prefix answerPrefix = obex::Prefix::None);
  Outcome send(const obex::Packet& request);
  Outcome connectOnce(const obex::Packet& request, obex::Packet& answer,
                      std::chrono::milliseconds wait);
  Outcome judge(obex::Packet& answer);
  Outcome abort();
  Outcome fromStatus(LinkStatus status);

  obex::PacketChannel channel_;
  const std::atomic<bool>* cancel_;
  std::chrono::milliseconds timeout_;
  size_t peerMtu_ = obex::kMinPacket;
  std::optional<uint32_t> connectionId_;
  bool connected_ = false;
  bool lineLost_ = false;
  uint8_t refusal_ = 0;
};

}  // namespace orin::ferrylink
