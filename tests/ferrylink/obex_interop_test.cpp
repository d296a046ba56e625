// Our OBEX sides against a standard implementation over a socket pair:
// libopenobex as client of the phone's file store, and as server for the
// transfer library's client.
#include <gtest/gtest.h>
#include <openobex/obex.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "obex_client.h"
#include "obex_codec.h"
#include "obex_objects.h"
#include "obex_store.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;

struct Reply {
  bool done = false;
  int response = -1;
  std::string body;
};

// Handles only OBEX_EV_REQDONE: records the response code and, for a GET, copies the BODY header.
// Each BODY header replaces the one before, so the body kept is the last one seen.
void onEvent(obex_t* handle, obex_object_t* object, int, int event, int command, int response) {
  // The user data is the client's reply_, set in the StandardClient constructor.
  auto* reply = static_cast<Reply*>(OBEX_GetUserData(handle));
  if (event != OBEX_EV_REQDONE) return;
  reply->done = true;
  reply->response = response;
  if (command != OBEX_CMD_GET) return;
  uint8_t id;
  obex_headerdata_t value;
  uint32_t size;
  while (OBEX_ObjectGetNextHeader(handle, object, &id, &value, &size))
    if (id == OBEX_HDR_BODY) reply->body.assign(reinterpret_cast<const char*>(value.bs), size);
}

class StandardClient {
 public:
  // The one socket-pair descriptor serves as both the read and the write side of libopenobex's fd
  // transport.
  explicit StandardClient(int fd) : handle_(OBEX_Init(OBEX_TRANS_FD, onEvent, 0)) {
    OBEX_SetUserData(handle_, &reply_);
    FdOBEX_TransportSetup(handle_, fd, fd, 0);
  }
  ~StandardClient() { OBEX_Cleanup(handle_); }

  obex_object_t* object(uint8_t command) { return OBEX_ObjectNew(handle_, command); }
  void addBytes(obex_object_t* o, uint8_t id, const std::vector<uint8_t>& bytes) {
    obex_headerdata_t value{};
    value.bs = bytes.data();
    OBEX_ObjectAddHeader(handle_, o, id, value, static_cast<uint32_t>(bytes.size()), 0);
  }
  void addName(obex_object_t* o, const std::string& name) {
    // The codec's own encoding of a Name header supplies the name bytes, so they match what our
    // store decodes.
    auto text = orin::obex::Header::text(orin::obex::kHdrName, name).data;
    addBytes(o, OBEX_HDR_NAME, text);
  }
  void addLength(obex_object_t* o, uint32_t length) {
    obex_headerdata_t value{};
    value.bq4 = length;
    OBEX_ObjectAddHeader(handle_, o, OBEX_HDR_LENGTH, value, 4, 0);
  }
  // Clears reply_ first, then pumps input with a one-second timeout up to 100 times. If
  // OBEX_Request fails or no REQDONE arrives, the reply comes back with done false and response
  // -1, so the test's expectation fails instead of hanging.
  Reply request(obex_object_t* o) {
    reply_ = {};
    if (OBEX_Request(handle_, o) < 0) return reply_;
    for (int i = 0; i < 100 && !reply_.done; ++i) OBEX_HandleInput(handle_, 1);
    return reply_;
  }

 private:
  obex_t* handle_;
  Reply reply_;
};

TEST(ObexInterop, AStandardClientBrowsesWritesAndReadsTheStore) {
  orin::test::TempHome home;
  orin::phone::StoreConfig config;
  config.dir = home.path() / "phone";
  orin::phone::ObexStore store(config);
  ASSERT_TRUE(store.prepare());
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // serve() keeps running on fds[1] until the shutdown of fds[0] below ends the link. Only after
  // that can the join return.
  std::thread server([&] { store.serve(fds[1]); });

  {
    // The client lives in its own scope so that OBEX_Cleanup runs before the socket is shut down.
    StandardClient client(fds[0]);
    auto* connect = client.object(OBEX_CMD_CONNECT);
    // The folder-browsing Target UUID picks the store's browsing service for this connection.
    client.addBytes(connect, OBEX_HDR_TARGET, orin::obex::kFolderBrowsingUuid);
    EXPECT_EQ(client.request(connect).response, OBEX_RSP_SUCCESS);

    auto* setpath = client.object(OBEX_CMD_SETPATH);
    // Flag 0x02 asks the store not to create the folder, so the SUCCESS expected here means
    // prepare() left a Sounds folder in place.
    uint8_t flags[2] = {0x02, 0x00};
    OBEX_ObjectSetNonHdrData(setpath, flags, 2);
    client.addName(setpath, "Sounds");
    EXPECT_EQ(client.request(setpath).response, OBEX_RSP_SUCCESS);

    // At 100000 bytes the body is larger than one OBEX packet, whose size field tops out at
    // 0xFFFF, so the PUT spans several packets.
    std::string song(100000, 's');
    auto* put = client.object(OBEX_CMD_PUT);
    client.addName(put, "hello.mp3");
    client.addLength(put, static_cast<uint32_t>(song.size()));
    client.addBytes(put, OBEX_HDR_BODY, std::vector<uint8_t>(song.begin(), song.end()));
    EXPECT_EQ(client.request(put).response, OBEX_RSP_SUCCESS);

    auto* listing = client.object(OBEX_CMD_GET);
    std::string type = orin::obex::kTypeFolderListing;
    client.addBytes(listing, OBEX_HDR_TYPE, std::vector<uint8_t>(type.begin(), type.end() + 1));
    Reply listed = client.request(listing);
    EXPECT_EQ(listed.response, OBEX_RSP_SUCCESS);
    auto entries = orin::obex::parseFolderListing(listed.body);
    ASSERT_TRUE(entries);
    // Only the one uploaded file may be listed, with the byte size that was sent.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "hello.mp3");
    EXPECT_EQ((*entries)[0].size, song.size());

    auto* get = client.object(OBEX_CMD_GET);
    client.addName(get, "hello.mp3");
    Reply got = client.request(get);
    EXPECT_EQ(got.response, OBEX_RSP_SUCCESS);
    EXPECT_EQ(got.body, song);

    EXPECT_EQ(client.request(client.object(OBEX_CMD_DISCONNECT)).response, OBEX_RSP_SUCCESS);
  }
  shutdown(fds[0], SHUT_RDWR);
  server.join();
  close(fds[0]);
  close(fds[1]);
  // The file must be under Sounds, where the SETPATH moved, and it is checked on disk after the
  // server has stopped.
  EXPECT_EQ(orin::test::readFile((config.dir / "Sounds" / "hello.mp3").string()),
            std::string(100000, 's'));
}

// A libopenobex server that keeps PUT bodies by name and serves them to GET.
struct StandardServer {
  // Uploaded bodies keyed by the UTF-8 form of their Name header. A second PUT with the same name
  // replaces the first.
  std::map<std::string, std::string> files;
  bool connected = false;
  // Set on DISCONNECT or on a link or parse error; it ends the input loop in the server thread.
  bool stop = false;
};

// Walks every header of the object. When more than one NAME or BODY header appears, the last one
// wins. The result is empty if the object has no NAME header.
std::string nameOf(obex_t* handle, obex_object_t* object, std::string* body = nullptr) {
  uint8_t id;
  obex_headerdata_t value;
  uint32_t size;
  std::string name;
  while (OBEX_ObjectGetNextHeader(handle, object, &id, &value, &size)) {
    if (id == OBEX_HDR_NAME) name = orin::obex::utf16beToUtf8(value.bs, size);
    if (id == OBEX_HDR_BODY && body) body->assign(reinterpret_cast<const char*>(value.bs), size);
  }
  return name;
}

void onServerEvent(obex_t* handle, obex_object_t* object, int, int event, int command, int) {
  auto* server = static_cast<StandardServer*>(OBEX_GetUserData(handle));
  if (event == OBEX_EV_LINKERR || event == OBEX_EV_PARSEERR) server->stop = true;
  // Accepts each request as it begins: CONTINUE for intermediate packets, SUCCESS for the final
  // one.
  if (event == OBEX_EV_REQHINT) OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
  if (event != OBEX_EV_REQ) return;
  if (command == OBEX_CMD_CONNECT) server->connected = true;
  if (command == OBEX_CMD_DISCONNECT) server->stop = true;
  if (command == OBEX_CMD_PUT) {
    std::string body;
    std::string name = nameOf(handle, object, &body);
    server->files[name] = body;
  }
  if (command == OBEX_CMD_GET) {
    auto found = server->files.find(nameOf(handle, object));
    if (found == server->files.end()) {
      // An unknown name is answered with NOT_FOUND in both positions; the client test expects this
      // to surface as Outcome::Refused.
      OBEX_ObjectSetRsp(object, OBEX_RSP_NOT_FOUND, OBEX_RSP_NOT_FOUND);
      return;
    }
    obex_headerdata_t value{};
    value.bs = reinterpret_cast<const uint8_t*>(found->second.data());
    OBEX_ObjectAddHeader(handle, object, OBEX_HDR_BODY, value,
                         static_cast<uint32_t>(found->second.size()), 0);
  }
}

TEST(ObexInterop, OurClientTalksToAStandardServer) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  StandardServer state;
  std::thread server([&] {
    obex_t* handle = OBEX_Init(OBEX_TRANS_FD, onServerEvent, 0);
    OBEX_SetUserData(handle, &state);
    FdOBEX_TransportSetup(handle, fds[1], fds[1], 0);
    while (!state.stop) OBEX_HandleInput(handle, 1);
    OBEX_Cleanup(handle);
  });

  {
    std::atomic<bool> cancel{false};
    orin::ferrylink::ObexClient client(fds[0], &cancel);
    using orin::ferrylink::Outcome;
    ASSERT_EQ(client.connect(orin::obex::kFolderBrowsingUuid), Outcome::Ok);
    std::string song(150000, 'q');
    size_t offset = 0;
    uint64_t reported = 0;
    // Hands out up to size bytes per call from offset. Once offset reaches 150000, n is 0, which
    // marks the end of the data.
    auto source = [&](uint8_t* buffer, size_t size) -> ssize_t {
      size_t n = std::min(size, song.size() - offset);
      std::copy_n(song.data() + offset, n, buffer);
      offset += n;
      return static_cast<ssize_t>(n);
    };
    // The non-ASCII name checks the UTF-8 to UTF-16 conversion on both sides: state.files is
    // looked up with the same UTF-8 key at the end.
    EXPECT_EQ(client.put("ü.mp3", song.size(), source, [&](uint64_t done) { reported = done; }),
              Outcome::Ok);
    EXPECT_EQ(reported, song.size());
    std::string back;
    EXPECT_EQ(client.get("ü.mp3", "",
                         [&](const uint8_t* data, size_t size, uint64_t) {
                           back.append(reinterpret_cast<const char*>(data), size);
                           return true;
                         }),
              Outcome::Ok);
    EXPECT_EQ(back, song);
    EXPECT_EQ(client.get("none.mp3", "", [](const uint8_t*, size_t, uint64_t) { return true; }),
              Outcome::Refused);
    // DISCONNECT sets state.stop, which lets the server thread leave its loop so the join below
    // returns.
    EXPECT_EQ(client.disconnect(), Outcome::Ok);
  }
  server.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.files["ü.mp3"], std::string(150000, 'q'));
}

}  // namespace
