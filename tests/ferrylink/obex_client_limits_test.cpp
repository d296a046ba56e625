// The OBEX client against a peer that keeps a GET going without sending
// the object.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "obex_channel.h"
#include "obex_client.h"
#include "obex_codec.h"

namespace {

using namespace orin::obex;
using orin::ferrylink::ObexClient;
using orin::ferrylink::Outcome;

// Answers every GET packet with "Continue" carrying `bodyBytes` bytes after
// `pause`, ABORT with success; counts the GET packets.
class EndlessPeer {
 public:
  EndlessPeer(size_t bodyBytes, std::chrono::milliseconds pause) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    thread_ = std::thread([this, bodyBytes, pause] {
      PacketChannel channel(fds_[1]);
      for (Bytes raw; channel.read(raw, std::chrono::seconds(30)) == LinkStatus::Ok;) {
        auto request = decode(raw.data(), raw.size(), Prefix::None);
        if (!request) return;
        Packet answer;
        if ((request->code & 0x7F) == kOpGet) {
          ++gets_;
          std::this_thread::sleep_for(pause);
          answer.code = kRspContinue;
          if (bodyBytes) answer.headers.push_back(Header::bytes(kHdrBody, Bytes(bodyBytes, 'x')));
        } else {
          answer.code = kRspSuccess;
        }
        if (channel.write(encode(answer)) != LinkStatus::Ok) return;
      }
    });
  }
  ~EndlessPeer() {
    shutdown(fds_[0], SHUT_RDWR);
    thread_.join();
    close(fds_[0]);
    close(fds_[1]);
  }
  int clientFd() const { return fds_[0]; }
  int gets() const { return gets_; }

 private:
  int fds_[2] = {-1, -1};
  std::atomic<int> gets_{0};
  std::thread thread_;
};

Outcome getAll(ObexClient& client) {
  return client.get("song.mp3", "", [](const uint8_t*, size_t, uint64_t) { return true; });
}

TEST(ObexClientLimits, EndlessEmptyContinuesAreCutOff) {
  EndlessPeer peer(0, std::chrono::milliseconds(0));
  ObexClient client(peer.clientFd(), nullptr);
  EXPECT_EQ(getAll(client), Outcome::Malformed);
  EXPECT_LT(peer.gets(), 100);
}

TEST(ObexClientLimits, AGetTooSlowForItsObjectEnds) {
  // One byte every 5 ms: the allowance of twelve 100 ms answer time-outs
  // runs out long before the pace would earn more.
  EndlessPeer peer(1, std::chrono::milliseconds(5));
  ObexClient client(peer.clientFd(), nullptr, std::chrono::milliseconds(100));
  EXPECT_EQ(getAll(client), Outcome::Silent);
  EXPECT_LT(peer.gets(), 2000);
}

}  // namespace
