// A peer of a window socket for the robustness tests.
//
//   orin-window-peer raw SOCKET valid|garbage|short|oversized|silent
//       connects to the socket itself and sends that kind of record;
//       prints "answer N" when a reply comes, "closed" when the listener
//       hangs up without one.
//   orin-window-peer storm TITLE COUNT
//       sends COUNT messages through the public API; prints
//       "answered A timed-out T".
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orin/platform/window.h"
#include "window_wire.h"

using namespace orin::platform;

namespace {

// The same message code the security test's window expects; any other code arriving at that window
// is counted there as strange.
constexpr uint32_t kPeerMessage = 0x8123;

// Loops because one send may take only part of the buffer. It returns false on an error or a
// zero-byte send. MSG_NOSIGNAL keeps a listener that hung up from raising SIGPIPE, which would end
// this peer before it could print "closed".
bool sendAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A socket or connect failure prints "refused" and still exits 0, so the caller gets an answer
// line rather than a failed run.
int raw(const std::string& socketPath, const std::string& kind) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || detail::connectUnixSocket(fd, socketPath) != 0) {
    std::puts("refused");
    return 0;
  }
  detail::WireRequest request;
  request.message.message = kPeerMessage;
  // Asks for a reply, so that a valid record produces one for the read loop below.
  request.awaitsReply = true;
  if (kind == "valid") {
    auto record = detail::encodeRequest(request);
    sendAll(fd, record.data(), record.size());
  } else if (kind == "garbage") {
    std::array<unsigned char, detail::kRequestSize> record;
    // A request-sized record of one repeated byte, not built by encodeRequest.
    record.fill(0xA5);
    sendAll(fd, record.data(), record.size());
  } else if (kind == "short") {
    auto record = detail::encodeRequest(request);
    // Sends half of a valid record, then shuts down the write side so that the listener meets end
    // of stream in the middle of a record.
    sendAll(fd, record.data(), record.size() / 2);
    ::shutdown(fd, SHUT_WR);
  } else if (kind == "oversized") {
    request.message.message = kWmCopyData;
    // The data is one byte over kMaxCopyDataSize. The encoded record goes first, and the data
    // follows as its own send.
    request.message.data.assign(kMaxCopyDataSize + 1, 'x');
    auto record = detail::encodeRequest(request);
    sendAll(fd, record.data(), record.size());
    sendAll(fd, request.message.data.data(), request.message.data.size());
  } else if (kind == "silent") {
    // Connects but sends nothing, holding the connection for 60 seconds.
    std::this_thread::sleep_for(std::chrono::seconds(60));
  } else {
    return 2;
  }
  std::array<unsigned char, detail::kReplySize> reply;
  size_t got = 0;
  // Reads until a whole kReplySize reply has arrived, or until the listener closes or fails. A
  // partial reply counts as "closed".
  while (got < reply.size()) {
    ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == reply.size())
    std::printf("answer %lld\n", static_cast<long long>(detail::decodeReply(reply)));
  else
    std::puts("closed");
  ::close(fd);
  return 0;
}

// Each message carries its index as wParam. It counts as answered only when it succeeds within 20
// seconds and the reply is exactly i + 1. A failed send, a timeout or a wrong reply all count as
// timed out.
int storm(const std::string& title, int count) {
  int answered = 0, timedOut = 0;
  for (int i = 0; i < count; ++i) {
    LResult result = 0;
    if (sendMessage(title, kPeerMessage, static_cast<WParam>(i), 0, &result,
                    std::chrono::seconds(20)) &&
        result == i + 1)
      ++answered;
    else
      ++timedOut;
  }
  std::printf("answered %d timed-out %d\n", answered, timedOut);
  return 0;
}

}  // namespace

// A wrong argument count or an unknown mode exits with 2, as an unknown raw kind does.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "raw") == 0) return raw(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "storm") == 0) return storm(argv[2], std::atoi(argv[3]));
  return 2;
}
