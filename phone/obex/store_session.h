#pragma once
// One OBEX session of the file store: the client's current folder, the
// object being sent or received, and the authentication state. It is handed
// whole packets; framing is the caller's.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "obex_codec.h"
#include "orin/platform/atomic_file.h"
#include "store_paths.h"

namespace orin::phone {

class ObexStore;

class StoreSession {
 public:
  StoreSession(ObexStore& store, std::function<void(const obex::Bytes&)> send);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  // Handles one whole packet; false once the client has disconnected.
  bool onPacket(const uint8_t* data, size_t size);
  // A packet that cannot be framed: whatever was under way is dropped.
  void badPacket();
  // True from an accepted CONNECT until DISCONNECT.
  bool connected() const { return connected_; }
  // The client gave up mid-packet: the GET or PUT under way is dropped and
  // its temporary file removed, without an answer.
  void abandonTransfers() { dropTransfers(); }

 private:
  bool handle(const obex::Packet& request);
  void reply(uint8_t code, std::vector<obex::Header> headers = {});

  void onConnect(const obex::Packet& request);
  uint8_t checkCode(const obex::Packet& request, std::vector<obex::Header>& headers);
  void onSetPath(const obex::Packet& request);

  void onGet(const obex::Packet& request);
  uint8_t startGet();
  std::optional<PhonePath> listedFolder() const;
  uint8_t openFile(const std::string& name);
  void sendGetChunk();

  void onAction(const obex::Packet& request);

  void onPut(const obex::Packet& request);
  bool openPut();
  bool writeAll(const obex::Bytes& data);
  uint8_t completePut();
  uint8_t deleteNamed();
  uint64_t freeBytes(int memory) const;
  int playlistCount() const;
  void dropTransfers();

  struct GetState {
    bool active = false, started = false, sentLength = false, badName = false;
    std::optional<std::string> name;
    std::string type;
    std::string memory;
    std::optional<obex::Bytes> answerInstead;
    std::unique_ptr<std::ifstream> file;
    uint64_t total = 0, sent = 0;
  };

  struct PutState {
    bool active = false, hasBody = false;
    uint8_t failed = 0;
    std::optional<std::string> name;
    uint64_t announced = 0, received = 0;
    std::filesystem::path target;
    std::unique_ptr<platform::AtomicFile> file;  // the file arriving
  };

  ObexStore& store_;
  std::function<void(const obex::Bytes&)> send_;
  size_t peerMtu_ = obex::kMinPacket;
  PhonePath path_;
  bool connected_ = false;
  obex::Bytes nonce_;
  GetState get_;
  PutState put_;
};

}  // namespace orin::phone
