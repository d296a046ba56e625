#include "obex_store.h"

#include <fcntl.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "obex_channel.h"
#include "obex_codec.h"
#include "obex_objects.h"

namespace orin::phone {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

constexpr const char* kSoundsFolder = "Sounds";
constexpr const char* kPlaylistFolder = "Playlists";
constexpr auto kIdleWait = std::chrono::milliseconds(100);
constexpr size_t kMaxNameBytes = 255;

bool safeComponent(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
  }
  return true;
}

bool isUnfinished(const fs::path& path) { return path.filename().string().rfind(".part-", 0) == 0; }

// Bytes of the finished files below a folder; a file still arriving is
// counted once it is complete, against the room it then needs.
uint64_t bytesBelow(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !isUnfinished(it->path())) total += it->file_size(ec);
  }
  return total;
}

bool hasExtension(const fs::path& path, const char* extension) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == extension;
}

bool isMp3(const fs::path& path) { return hasExtension(path, ".mp3"); }

// Files left by a transfer that never completed (the phone was switched
// off mid-PUT).
void removeUnfinished(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> parts;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (isUnfinished(it->path())) parts.push_back(it->path());
  for (const fs::path& part : parts) fs::remove(part, ec);
}

Bytes randomNonce() {
  static std::mt19937_64 generator{std::random_device{}()};
  Bytes nonce(16);
  for (auto& b : nonce) b = static_cast<uint8_t>(generator());
  return nonce;
}

}  // namespace

// Tags of the store's songs, read once per file version.
struct ObexStore::TagCache {
  struct Item {
    fs::file_time_type time;
    uint64_t size = 0;
    IndexEntry entry;
  };
  std::mutex mutex;
  std::map<std::string, Item> items;

  IndexEntry get(const fs::path& file, uint64_t size) {
    std::error_code ec;
    auto time = fs::last_write_time(file, ec);
    std::lock_guard lock(mutex);
    auto found = items.find(file.string());
    if (found != items.end() && found->second.time == time && found->second.size == size)
      return found->second.entry;
    IndexEntry entry;
    entry.size = size;
    if (isMp3(file)) {
      TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
      if (!ref.isNull() && ref.tag()) {
        entry.title = ref.tag()->title().to8Bit(true);
        entry.artist = ref.tag()->artist().to8Bit(true);
        entry.album = ref.tag()->album().to8Bit(true);
        entry.genre = ref.tag()->genre().to8Bit(true);
      }
      if (!ref.isNull() && ref.audioProperties())
        entry.durationMs = static_cast<uint32_t>(ref.audioProperties()->lengthInMilliseconds());
    }
    items[file.string()] = {time, size, entry};
    return entry;
  }
};

ObexStore::ObexStore(StoreConfig config)
    : config_(std::move(config)), tags_(std::make_unique<TagCache>()) {
  if (!config_.externalName.empty() && config_.externalDir.empty())
    config_.externalDir = config_.dir / config_.externalName;
}

ObexStore::~ObexStore() = default;

bool ObexStore::prepare() {
  std::error_code ec;
  fs::create_directories(config_.dir / kSoundsFolder, ec);
  fs::create_directories(config_.dir / kPlaylistFolder, ec);
  if (!config_.externalName.empty())
    fs::create_directories(config_.externalDir / kSoundsFolder, ec);
  removeUnfinished(config_.dir);
  if (!config_.externalName.empty()) removeUnfinished(config_.externalDir);
  if (config_.hostile) {
    std::ofstream(config_.dir / kPlaylistFolder / "HOSTILE.pls")
        << "../../../escape.mp3>C:/Sounds/../../up.mp3:/Sounds/ctl\x01.mp3>C:"
        << std::string(700, 'z') << ".mp3>S:C:/abs/drive.mp3>C:/Sounds/fine.mp3>C\n";
  }
  return fs::is_directory(config_.dir / kSoundsFolder) &&
         fs::is_directory(config_.dir / kPlaylistFolder);
}

// One OBEX session: the client's current folder, the object being sent or
// received, and the authentication state.
class StoreSession {
 public:
  StoreSession(ObexStore& store, std::function<void(const Bytes&)> send)
      : store_(store), config_(store.config_), send_(std::move(send)) {}
  ~StoreSession() { dropTransfers(); }

  // Handles one whole packet; false once the client has disconnected.
  bool onPacket(const uint8_t* data, size_t size) {
    uint8_t op = data[0];
    auto prefix = op == kOpConnect   ? Prefix::Connect
                  : op == kOpSetPath ? Prefix::SetPath
                                     : Prefix::None;
    auto request = decode(data, size, prefix);
    if (!request) {
      reply(kRspBadRequest);
      return true;
    }
    return handle(*request);
  }

  void badPacket() {
    dropTransfers();
    reply(kRspBadRequest);
  }

 private:
  // Returns false when the session ends.
  bool handle(const Packet& request) {
    switch (request.code) {
      case kOpConnect:
        onConnect(request);
        return true;
      case kOpDisconnect:
        dropTransfers();
        reply(kRspSuccess);
        return false;
      case kOpSetPath:
        onSetPath(request);
        return true;
      case kOpAbort:
        dropTransfers();
        reply(kRspSuccess);
        return true;
      case kOpAction:
        onAction(request);
        return true;
      case kOpGet:
      case kOpGet | kFinalBit:
        onGet(request);
        return true;
      case kOpPut:
      case kOpPut | kFinalBit:
        onPut(request);
        return true;
      default:
        reply(kRspBadRequest);
        return true;
    }
  }

  void reply(uint8_t code, std::vector<Header> headers = {}) {
    Packet p;
    p.code = code;
    p.headers = std::move(headers);
    send_(encode(p));
  }

  // --- CONNECT ----------------------------------------------------------

  void onConnect(const Packet& request) {
    if (request.prefix.size() == 4) {
      size_t mtu = (size_t(request.prefix[2]) << 8) | request.prefix[3];
      peerMtu_ = std::clamp(mtu, kMinPacket, kMaxPacket);
    }
    const Header* target = request.find(kHdrTarget);
    std::vector<Header> headers;
    uint8_t code = kRspSuccess;
    if (target &&
        target->data == Bytes(kSecurityTarget, kSecurityTarget + strlen(kSecurityTarget))) {
      code = checkCode(request, headers);
    } else if (target && target->data == kFolderBrowsingUuid) {
      headers.push_back(Header::u32(kHdrConnectionId, 1));
      headers.push_back(Header::bytes(kHdrWho, kFolderBrowsingUuid));
    }
    path_.clear();
    dropTransfers();
    Packet p;
    p.code = code;
    p.prefix = {0x10, 0x00, static_cast<uint8_t>(kDefaultMtu >> 8),
                static_cast<uint8_t>(kDefaultMtu & 0xFF)};
    p.headers = std::move(headers);
    send_(encode(p));
  }

  uint8_t checkCode(const Packet& request, std::vector<Header>& headers) {
    if (config_.code.empty()) return kRspSuccess;
    if (const Header* response = request.find(kHdrAuthResponse)) {
      auto digest = authField(*response);
      if (digest && !nonce_.empty() && *digest == authDigest(nonce_, config_.code)) {
        nonce_.clear();
        return kRspSuccess;
      }
    }
    nonce_ = randomNonce();
    headers.push_back(challengeHeader(nonce_));
    return kRspUnauthorized;
  }

  // --- SETPATH ------------------------------------------------------------

  void onSetPath(const Packet& request) {
    bool backup = !request.prefix.empty() && (request.prefix[0] & 0x01);
    const Header* nameHeader = request.find(kHdrName);
    std::optional<std::string> name = nameHeader ? nameHeader->asText() : std::string();
    if (!name) return reply(kRspBadRequest);
    if (backup) {
      if (path_.empty()) return reply(kRspNotFound);
      path_.pop_back();
      if (name->empty()) return reply(kRspSuccess);
    }
    if (name->empty()) {
      if (!backup) path_.clear();
      return reply(kRspSuccess);
    }
    if (!safeComponent(*name)) return reply(kRspForbidden);
    std::vector<std::string> next = path_;
    next.push_back(*name);
    auto folder = resolve(next);
    if (!folder || !fs::is_directory(*folder)) return reply(kRspNotFound);
    path_ = std::move(next);
    reply(kRspSuccess);
  }

  // The real folder of a phone path; nullopt when the path leads nowhere.
  std::optional<fs::path> resolve(const std::vector<std::string>& path) const {
    if (path.empty()) return std::nullopt;  // the root is virtual
    fs::path base;
    size_t rest = 1;
    if (path[0] == kSoundsFolder) {
      base = config_.dir / kSoundsFolder;
    } else if (path[0] == kPlaylistFolder) {
      base = config_.dir / kPlaylistFolder;
    } else if (!config_.externalName.empty() && path[0] == config_.externalName) {
      if (path.size() == 1) return config_.externalDir;
      if (path[1] != kSoundsFolder) return std::nullopt;
      base = config_.externalDir / kSoundsFolder;
      rest = 2;
    } else {
      return std::nullopt;
    }
    for (size_t i = rest; i < path.size(); ++i) base /= path[i];
    return base;
  }

  // Which memory (0 internal, 1 external) a phone path belongs to; -1 none.
  int memoryOf(const std::vector<std::string>& path) const {
    if (path.empty()) return -1;
    if (path[0] == kSoundsFolder || path[0] == kPlaylistFolder) return 0;
    if (!config_.externalName.empty() && path[0] == config_.externalName) return 1;
    return -1;
  }

  bool inSongs(const std::vector<std::string>& path) const {
    if (path.empty()) return false;
    if (path[0] == kSoundsFolder) return true;
    return path.size() >= 2 && path[0] == config_.externalName && path[1] == kSoundsFolder;
  }

  bool inPlaylists() const { return path_.size() == 1 && path_[0] == kPlaylistFolder; }

  // --- GET ------------------------------------------------------------------

  void onGet(const Packet& request) {
    if (!get_.active) {
      get_ = {};
      get_.active = true;
    }
    for (const Header& h : request.headers) {
      if (h.id == kHdrName) get_.name = h.asText();
      if (h.id == kHdrType) get_.type = h.asAscii();
      if (h.id == kHdrName && !get_.name) get_.badName = true;
    }
    if (!request.final()) return reply(kRspContinue);
    if (!get_.started) {
      uint8_t refusal = startGet();
      if (refusal != 0) {
        get_ = {};
        return reply(refusal);
      }
    }
    sendGetChunk();
  }

  // Opens the requested object; a response code on refusal, else 0.
  uint8_t startGet() {
    get_.started = true;
    if (get_.badName) return kRspBadRequest;
    if (get_.type == kTypeFolderListing) {
      get_.memory = folderListing();
    } else if (get_.type == kTypeCapability) {
      get_.memory = writeCapability(capability());
    } else if (get_.type == kTypeMediaIndex && config_.mediaIndex) {
      get_.memory = writeMediaIndex(mediaIndex());
    } else if (get_.name && !get_.name->empty()) {
      if (config_.hostile && get_.name->find("malformed") != std::string::npos) {
        get_.malformed = true;
        return 0;
      }
      if (!safeComponent(*get_.name)) return kRspForbidden;
      auto folder = resolve(path_);
      if (!folder) return kRspNotFound;
      fs::path file = *folder / *get_.name;
      if (!fs::is_regular_file(file)) return kRspNotFound;
      get_.file = std::make_unique<std::ifstream>(file, std::ios::binary);
      if (!*get_.file) return kRspNotFound;
      std::error_code ec;
      get_.total = fs::file_size(file, ec);
      return 0;
    } else {
      return kRspBadRequest;
    }
    get_.total = get_.memory.size();
    return 0;
  }

  void sendGetChunk() {
    if (get_.malformed) {
      // A response whose header claims more bytes than the packet holds.
      Bytes bad = {kRspContinue, 0x00, 0x08, kHdrBody, 0x7F, 0xF0, 0x00, 0x00};
      send_(bad);
      return;
    }
    std::vector<Header> headers;
    if (!get_.sentLength) {
      headers.push_back(Header::u32(
          kHdrLength, static_cast<uint32_t>(std::min<uint64_t>(get_.total, UINT32_MAX))));
      get_.sentLength = true;
    }
    Packet p;
    p.headers = headers;
    size_t room = peerMtu_ - encodedSize(p) - 3;
    Bytes body(std::min<uint64_t>(room, get_.total - get_.sent));
    if (get_.file) {
      get_.file->read(reinterpret_cast<char*>(body.data()),
                      static_cast<std::streamsize>(body.size()));
      body.resize(static_cast<size_t>(get_.file->gcount()));
    } else {
      std::copy_n(get_.memory.begin() + static_cast<std::ptrdiff_t>(get_.sent), body.size(),
                  body.begin());
    }
    get_.sent += body.size();
    bool last = get_.sent >= get_.total || body.empty();
    p.code = last ? kRspSuccess : kRspContinue;
    p.headers.push_back(Header::bytes(last ? kHdrEndOfBody : kHdrBody, std::move(body)));
    send_(encode(p));
    if (last) get_ = {};
  }

  std::string folderListing() {
    std::vector<ListingEntry> entries;
    if (path_.empty()) {
      entries.push_back({kSoundsFolder, true, 0});
      entries.push_back({kPlaylistFolder, true, 0});
      if (!config_.externalName.empty()) entries.push_back({config_.externalName, true, 0});
    } else if (auto folder = resolve(path_)) {
      std::error_code ec;
      for (const auto& item : fs::directory_iterator(*folder, ec)) {
        std::string name = item.path().filename().string();
        if (isUnfinished(item.path())) continue;
        if (item.is_directory(ec))
          entries.push_back({name, true, 0});
        else if (item.is_regular_file(ec))
          entries.push_back({name, false, item.file_size(ec)});
      }
    }
    if (config_.hostile) addHostileNames(entries);
    return writeFolderListing(entries, !path_.empty());
  }

  static void addHostileNames(std::vector<ListingEntry>& entries) {
    for (const char* name : {"../../escape.mp3", "/tmp/absolute.mp3", "a/b.mp3", "back\\slash.mp3",
                             "ctl\x01name.mp3", ".."})
      entries.push_back({name, false, 1000});
    entries.push_back({std::string(600, 'x') + ".mp3", false, 1000});
    entries.push_back({"..", true, 0});
  }

  Capability capability() const {
    Capability c;
    c.manufacturer = config_.manufacturer;
    c.model = config_.model;
    c.playlistMax = config_.playlistMax;
    c.mediaIndex = config_.mediaIndex;
    uint64_t usedInternal =
        bytesBelow(config_.dir / kSoundsFolder) + bytesBelow(config_.dir / kPlaylistFolder);
    c.memories.push_back({"DEV", "", std::string("/") + kSoundsFolder, config_.capacity,
                          config_.capacity - std::min(usedInternal, config_.capacity)});
    if (!config_.externalName.empty()) {
      uint64_t used = bytesBelow(config_.externalDir / kSoundsFolder);
      c.memories.push_back({"MMC", config_.externalName,
                            "/" + config_.externalName + "/" + kSoundsFolder,
                            config_.externalCapacity,
                            config_.externalCapacity - std::min(used, config_.externalCapacity)});
    }
    return c;
  }

  std::vector<IndexEntry> mediaIndex() {
    std::vector<IndexEntry> entries;
    std::vector<fs::path> roots = {config_.dir / kSoundsFolder};
    if (!config_.externalName.empty()) roots.push_back(config_.externalDir / kSoundsFolder);
    for (size_t memory = 0; memory < roots.size(); ++memory) {
      std::error_code ec;
      for (fs::recursive_directory_iterator it(roots[memory], ec), end; !ec && it != end;
           it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string relative = fs::relative(it->path(), roots[memory], ec).generic_string();
        if (relative.find("/.part-") != std::string::npos || relative.rfind(".part-", 0) == 0)
          continue;
        IndexEntry entry = store_.tags_->get(it->path(), it->file_size(ec));
        entry.memory = static_cast<int32_t>(memory);
        entry.path = relative;
        entries.push_back(std::move(entry));
      }
    }
    if (config_.hostile) {
      for (const char* name : {"../../escape.mp3", "/tmp/absolute.mp3", "sub/../../up.mp3",
                               "ctl\x01name.mp3", "malformed.mp3"}) {
        IndexEntry e;
        e.path = name;
        e.size = 1000;
        entries.push_back(e);
      }
      IndexEntry longName;
      longName.path = std::string(600, 'y') + ".mp3";
      entries.push_back(longName);
    }
    return entries;
  }

  // --- ACTION ---------------------------------------------------------------

  // Move (rename) within the current folder; no other action is offered.
  void onAction(const Packet& request) {
    const Header* action = request.find(kHdrActionId);
    const Header* from = request.find(kHdrName);
    const Header* to = request.find(kHdrDestName);
    if (!action || action->value != kActionMove || !from || !to) return reply(kRspBadRequest);
    auto source = from->asText(), target = to->asText();
    if (!source || !target || !safeComponent(*source) || !safeComponent(*target))
      return reply(kRspForbidden);
    auto folder = resolve(path_);
    if (!folder || (!inSongs(path_) && !inPlaylists())) return reply(kRspForbidden);
    std::error_code ec;
    if (!fs::is_regular_file(*folder / *source, ec)) return reply(kRspNotFound);
    if (fs::exists(*folder / *target, ec)) return reply(kRspConflict);
    fs::rename(*folder / *source, *folder / *target, ec);
    reply(ec ? kRspInternalError : kRspSuccess);
  }

  // --- PUT / DELETE ---------------------------------------------------------

  void onPut(const Packet& request) {
    if (!put_.active) {
      put_ = {};
      put_.active = true;
    }
    for (const Header& h : request.headers) {
      switch (h.id) {
        case kHdrName:
          put_.name = h.asText();
          if (!put_.name) put_.failed = kRspBadRequest;
          break;
        case kHdrLength:
          put_.announced = h.value;
          break;
        case kHdrBody:
        case kHdrEndOfBody:
          put_.hasBody = true;
          if (!put_.failed && put_.fd < 0 && !openPut()) break;
          if (put_.fd >= 0 && !writeAll(h.data)) put_.failed = kRspInternalError;
          break;
        default:
          break;
      }
    }
    if (!put_.failed && !request.final() && put_.fd < 0 && put_.name) openPut();
    if (!request.final()) {
      if (put_.failed) {
        uint8_t code = put_.failed;
        dropTransfers();
        return reply(code);
      }
      return reply(kRspContinue);
    }
    uint8_t code = put_.failed                    ? put_.failed
                   : put_.hasBody || put_.fd >= 0 ? completePut()
                                                  : deleteNamed();
    if (code != kRspSuccess) dropTransfers();
    put_ = {};
    reply(code);
  }

  // Checks the target and opens the temporary file; false sets failed.
  bool openPut() {
    if (!put_.name || !safeComponent(*put_.name)) {
      put_.failed = kRspForbidden;
      return false;
    }
    auto folder = resolve(path_);
    bool songs = inSongs(path_), playlists = inPlaylists();
    if (!folder || (!songs && !playlists)) {
      put_.failed = kRspForbidden;
      return false;
    }
    put_.target = *folder / *put_.name;
    if (playlists && !fs::exists(put_.target) && playlistCount() >= config_.playlistMax) {
      put_.failed = kRspDatabaseFull;
      return false;
    }
    // A replaced file gives its room back.
    if (put_.announced > freeBytes(memoryOf(path_)) + existingSize(put_.target)) {
      put_.failed = kRspDatabaseFull;
      return false;
    }
    put_.temp = *folder / (".part-" + std::to_string(getpid()) + "-" + *put_.name);
    put_.fd = ::open(put_.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (put_.fd < 0) {
      put_.failed = kRspInternalError;
      return false;
    }
    return true;
  }

  bool writeAll(const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(put_.fd, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    put_.received += data.size();
    return true;
  }

  uint8_t completePut() {
    if (put_.fd < 0 && !openPut()) return put_.failed;
    ::close(put_.fd);
    put_.fd = -1;
    if (put_.received > freeBytes(memoryOf(path_)) + existingSize(put_.target))
      return kRspDatabaseFull;
    std::error_code ec;
    fs::rename(put_.temp, put_.target, ec);
    if (ec) return kRspInternalError;
    put_.temp.clear();
    return kRspSuccess;
  }

  uint8_t deleteNamed() {
    if (!put_.name || !safeComponent(*put_.name)) return kRspForbidden;
    auto folder = resolve(path_);
    if (!folder) return kRspNotFound;
    fs::path target = *folder / *put_.name;
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) return kRspNotFound;
    return fs::remove(target, ec) ? kRspSuccess : kRspInternalError;
  }

  static uint64_t existingSize(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
  }

  uint64_t freeBytes(int memory) const {
    Capability c = capability();
    if (memory < 0 || static_cast<size_t>(memory) >= c.memories.size()) return 0;
    return c.memories[static_cast<size_t>(memory)].free;
  }

  int playlistCount() const {
    int count = 0;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(config_.dir / kPlaylistFolder, ec))
      if (hasExtension(item.path(), ".pls")) ++count;
    return count;
  }

  void dropTransfers() {
    if (put_.fd >= 0) ::close(put_.fd);
    std::error_code ec;
    if (!put_.temp.empty()) fs::remove(put_.temp, ec);
    put_ = {};
    get_ = {};
  }

  struct GetState {
    bool active = false, started = false, sentLength = false, badName = false, malformed = false;
    std::optional<std::string> name;
    std::string type;
    std::string memory;
    std::unique_ptr<std::ifstream> file;
    uint64_t total = 0, sent = 0;
  };

  struct PutState {
    bool active = false, hasBody = false;
    uint8_t failed = 0;
    std::optional<std::string> name;
    uint64_t announced = 0, received = 0;
    fs::path target, temp;
    int fd = -1;
  };

  ObexStore& store_;
  const StoreConfig& config_;
  std::function<void(const Bytes&)> send_;
  size_t peerMtu_ = kMinPacket;
  std::vector<std::string> path_;
  Bytes nonce_;
  GetState get_;
  PutState put_;
};

ObexSession::ObexSession(ObexStore& store, std::function<void(const std::vector<uint8_t>&)> send)
    : session_(std::make_unique<StoreSession>(store, std::move(send))) {}

ObexSession::~ObexSession() = default;

void ObexSession::onBytes(const uint8_t* data, size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  for (;;) {
    auto announced = announcedSize(pending_.data(), pending_.size());
    if (!announced) return;
    if (*announced == 0 || *announced > kMaxPacket) {
      pending_.clear();
      session_->badPacket();
      return;
    }
    if (pending_.size() < *announced) return;
    bool open = session_->onPacket(pending_.data(), *announced);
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
      channel.clearPending();
      raw = {kOpAbort, 0x00, 0x00};  // announces an impossible size: answered as a bad packet
    }
    session.onBytes(raw.data(), raw.size());
    if (session.disconnected()) return SessionEnd::Disconnected;
  }
}

}  // namespace orin::phone
