#pragma once
// The phone's file store served over OBEX File Transfer.
//
// Phone folders as a client sees them are described in store_paths.h, the
// objects fetched by type (folder listing, capability, media index) in
// store_objects.h.
//
// CONNECT with the folder-browsing target opens a file session. CONNECT
// with the target kSecurityTarget proves the security code: when a code is
// set the store answers Unauthorized with an authentication challenge, and
// accepts a CONNECT whose authentication response is MD5(nonce ":" code).
// Files arrive under a temporary name and are renamed when complete, so an
// aborted or broken PUT leaves nothing behind.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "store_config.h"
#include "store_objects.h"
#include "store_paths.h"

namespace orin::phone {

inline constexpr const char* kSecurityTarget = "orin-security-code";

enum class SessionEnd { Disconnected, LineClosed, Stopped };

class StoreSession;

class ObexStore {
 public:
  explicit ObexStore(StoreConfig config);
  ~ObexStore();
  ObexStore(const ObexStore&) = delete;
  ObexStore& operator=(const ObexStore&) = delete;

  // Creates the store's folders. False when they cannot be made.
  bool prepare();
  // Serves one OBEX session on the descriptor until the client disconnects,
  // the line closes or *stop becomes true (looked at every 100 ms).
  SessionEnd serve(int fd, const std::atomic<bool>* stop = nullptr);

  const StoreConfig& config() const { return config_; }
  const StorePaths& paths() const { return paths_; }
  // The listings, capability and media index, hostile ones when configured.
  StoreObjects& objects() const { return *objects_; }

 private:
  StoreConfig config_;
  StorePaths paths_;
  std::unique_ptr<StoreObjects> objects_;
};

// A session fed with the bytes of a stream in any fragments; each answer
// goes to `send`. A new CONNECT starts afresh, so one session serves a port
// for its whole life.
class ObexSession {
 public:
  ObexSession(ObexStore& store, std::function<void(const std::vector<uint8_t>&)> send);
  ~ObexSession();
  ObexSession(const ObexSession&) = delete;
  ObexSession& operator=(const ObexSession&) = delete;

  void onBytes(const uint8_t* data, size_t size);
  // True after the client's DISCONNECT (until the next CONNECT).
  bool disconnected() const { return disconnected_; }
  // True while a client has a session open (after its CONNECT was accepted).
  bool connected() const;
  // The client went quiet for `quiet`: a packet begun long enough ago will
  // never be finished (its sender is gone), so it is dropped together with
  // the transfer it belonged to, and the next bytes start a new packet.
  void onQuiet(std::chrono::milliseconds quiet);
  // The client is gone: the session starts afresh, as before any CONNECT.
  void reset();

  // Quiet time after which an unfinished packet is given up.
  static constexpr std::chrono::milliseconds kPacketGap{2000};

  // The operation code of the request being answered, while `send` runs; 0
  // for the answer to a packet that could not be framed.
  uint8_t request() const { return request_; }

 private:
  std::function<void(const std::vector<uint8_t>&)> send_;
  ObexStore& store_;
  std::unique_ptr<StoreSession> session_;
  std::vector<uint8_t> pending_;
  bool disconnected_ = false;
  uint8_t request_ = 0;
};

}  // namespace orin::phone
