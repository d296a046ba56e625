/*
 * Serves the file store over OBEX. `serve` reads raw packets from a descriptor and feeds them to
 * an ObexSession. The session collects byte fragments until a whole packet, sized by its announced
 * length, is held, then passes it to a StoreSession. `reset` replaces the StoreSession with a new
 * one.
 */
#include "obex_store.h"

#include <chrono>

#include "hostile_objects.h"
#include "obex_channel.h"
#include "obex_codec.h"
#include "store_session.h"

namespace orin::phone {

using namespace orin::obex;

namespace {

// Length of each read; a stop request is seen at most this long after it is set.
constexpr auto kIdleWait = std::chrono::milliseconds(100);

}  // namespace

ObexStore::ObexStore(StoreConfig config) : config_(std::move(config)), paths_(config_) {
  // `paths_` holds a reference to `config_`, so the defaulted external folder set here is what it
  // and the objects see.
  if (!config_.externalName.empty() && config_.externalDir.empty())
    config_.externalDir = config_.dir / config_.externalName;
  objects_ = std::make_unique<DiskObjects>(config_, paths_);
  // The hostile objects wrap the disk objects, so every answer they do not change still comes from
  // disk.
  if (config_.hostile) objects_ = std::make_unique<HostileObjects>(std::move(objects_), paths_);
}

ObexStore::~ObexStore() = default;

bool ObexStore::prepare() { return objects_->prepare(); }

ObexSession::ObexSession(ObexStore& store, std::function<void(const std::vector<uint8_t>&)> send)
    : send_(std::move(send)),
      store_(store),
      session_(std::make_unique<StoreSession>(store_, send_)) {}

ObexSession::~ObexSession() = default;

bool ObexSession::connected() const { return session_->connected(); }

void ObexSession::onQuiet(std::chrono::milliseconds quiet) {
  // Nothing is dropped unless part of a packet is held and the quiet lasted at least 2000 ms; a
  // partial packet survives 1500 ms of quiet.
  if (pending_.empty() || quiet < kPacketGap) return;
  pending_.clear();
  session_->abandonTransfers();
}

void ObexSession::reset() {
  pending_.clear();
  session_ = std::make_unique<StoreSession>(store_, send_);
  disconnected_ = false;
}

void ObexSession::onBytes(const uint8_t* data, size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  for (;;) {
    // Without an announced size the loop waits for more bytes.
    auto announced = announcedSize(pending_.data(), pending_.size());
    if (!announced) return;
    // A size of zero or above kMaxPacket cannot be framed, so the whole buffer is dropped;
    // `request_` 0 makes the bad-packet answer count under operation 0.
    if (*announced == 0 || *announced > kMaxPacket) {
      pending_.clear();
      request_ = 0;
      session_->badPacket();
      return;
    }
    if (pending_.size() < *announced) return;
    // Set before `onPacket`, because the answer is sent from within it and reads `request()`.
    request_ = pending_[0];
    bool open = session_->onPacket(pending_.data(), *announced);
    // The loop goes on, so several packets arriving in one fragment are each handled.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(*announced));
    disconnected_ = !open;
  }
}

SessionEnd ObexStore::serve(int fd, const std::atomic<bool>* stop) {
  PacketChannel channel(fd);
  ObexSession session(*this, [&channel](const Bytes& bytes) { channel.write(bytes); });
  for (;;) {
    Bytes raw;
    LinkStatus status = channel.read(raw, kIdleWait);
    if (stop && stop->load()) return SessionEnd::Stopped;
    if (status == LinkStatus::Timeout) continue;
    if (status == LinkStatus::Closed) return SessionEnd::LineClosed;
    if (status == LinkStatus::Malformed) {
      // Bytes the channel still holds of the broken packet are dropped, so the next read starts
      // afresh.
      channel.clearPending();
      raw = {kOpAbort, 0x00, 0x00};  // announces an impossible size: answered as a bad packet
    }
    session.onBytes(raw.data(), raw.size());
    // `disconnected()` is only true after a DISCONNECT closed the session, so other packets keep
    // the loop going.
    if (session.disconnected()) return SessionEnd::Disconnected;
  }
}

}  // namespace orin::phone
