#pragma once
// The phone's file store served over OBEX File Transfer.
//
// Phone folders as a client sees them:
//   /Sounds                 internal memory songs      (dir/Sounds)
//   /NAME/Sounds            external memory songs      (externalDir/Sounds)
//   /Playlists              playlist files "N.pls"     (dir/Playlists)
// plus three objects fetched by type: the folder listing of the current
// folder, the capability object (model, memories with total and free
// bytes, the playlist limit) and the media index of every song.
//
// CONNECT with the folder-browsing target opens a file session. CONNECT
// with the target kSecurityTarget proves the security code: when a code is
// set the store answers Unauthorized with an authentication challenge, and
// accepts a CONNECT whose authentication response is MD5(nonce ":" code).
// Files arrive under a temporary name and are renamed when complete, so an
// aborted or broken PUT leaves nothing behind.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orin::phone {

inline constexpr const char* kSecurityTarget = "orin-security-code";

struct StoreConfig {
  std::filesystem::path dir;          // internal memory and playlists
  std::string externalName;           // empty: no external memory
  std::filesystem::path externalDir;  // default: dir/externalName
  std::string code;                   // security code; empty: none
  int playlistMax = 20;
  std::string manufacturer = "Orin";
  std::string model = "ORIN-V100";
  uint64_t capacity = 2ull << 30;          // internal memory, bytes
  uint64_t externalCapacity = 8ull << 30;  // external memory, bytes
  bool hostile = false;                    // answer with hostile names and malformed packets
  bool mediaIndex = true;                  // offer the media index
};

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

 private:
  friend class StoreSession;
  struct TagCache;
  StoreConfig config_;
  std::unique_ptr<TagCache> tags_;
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

 private:
  std::unique_ptr<StoreSession> session_;
  std::vector<uint8_t> pending_;
  bool disconnected_ = false;
};

}  // namespace orin::phone
