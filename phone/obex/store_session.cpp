/*
 * Serves one OBEX client of the file store. onPacket decodes each whole packet, handle dispatches
 * on its opcode, and each operation answers through reply or send_, which encode a Packet and pass
 * the bytes to the callback given at construction. CONNECT sets the peer packet size and, when the
 * security target is named, runs a challenge and response against the configured code using
 * nonce_. SETPATH moves path_, the folder list that every later operation resolves through the
 * store's paths. GET and PUT can span several requests, so their progress lives in get_ and put_
 * until the final packet, ABORT, DISCONNECT, a new CONNECT or an error resets them through
 * dropTransfers.
 */
#include "store_session.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "obex_objects.h"
#include "obex_store.h"

namespace orin::phone {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

// Sixteen bytes, each taken from one draw of a 64-bit generator that is seeded once from
// std::random_device; each draw keeps only its low byte.
Bytes randomNonce() {
  static std::mt19937_64 generator{std::random_device{}()};
  Bytes nonce(16);
  for (auto& b : nonce) b = static_cast<uint8_t>(generator());
  return nonce;
}

// Size of a file about to be replaced, or 0 when it does not exist or cannot be read, so a new
// file adds nothing to the room allowed for a PUT.
uint64_t existingSize(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

}  // namespace

StoreSession::StoreSession(ObexStore& store, std::function<void(const Bytes&)> send)
    : store_(store), send_(std::move(send)) {}

// Ends any transfer under way, so a PUT cut off by the session's end is discarded rather than
// committed.
StoreSession::~StoreSession() { dropTransfers(); }

bool StoreSession::onPacket(const uint8_t* data, size_t size) {
  // Only CONNECT and SETPATH carry fixed fields before their headers, so the opcode picks how
  // decode splits the packet; a packet that fails to decode is refused but keeps the session open.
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

void StoreSession::badPacket() {
  dropTransfers();
  reply(kRspBadRequest);
}

// Returns false when the session ends.
bool StoreSession::handle(const Packet& request) {
  // GET and PUT are accepted with or without the final bit; DISCONNECT is the only case that
  // returns false.
  switch (request.code) {
    case kOpConnect: onConnect(request); return true;
    case kOpDisconnect:
      connected_ = false;
      dropTransfers();
      reply(kRspSuccess);
      return false;
    case kOpSetPath: onSetPath(request); return true;
    case kOpAbort:
      dropTransfers();
      reply(kRspSuccess);
      return true;
    case kOpAction: onAction(request); return true;
    case kOpGet:
    case kOpGet | kFinalBit: onGet(request); return true;
    case kOpPut:
    case kOpPut | kFinalBit: onPut(request); return true;
    default: reply(kRspBadRequest); return true;
  }
}

void StoreSession::reply(uint8_t code, std::vector<Header> headers) {
  Packet p;
  p.code = code;
  p.headers = std::move(headers);
  send_(encode(p));
}

// --- CONNECT ------------------------------------------------------------

void StoreSession::onConnect(const Packet& request) {
  // The last two prefix bytes are a big-endian maximum packet size; for example 0x20 0x00 gives
  // 8192, which is then clamped between kMinPacket and kMaxPacket. A shorter prefix leaves
  // peerMtu_ unchanged.
  if (request.prefix.size() == 4) {
    size_t mtu = (size_t(request.prefix[2]) << 8) | request.prefix[3];
    peerMtu_ = std::clamp(mtu, kMinPacket, kMaxPacket);
  }
  const Header* target = request.find(kHdrTarget);
  std::vector<Header> headers;
  uint8_t code = kRspSuccess;
  // A Target equal to the text of kSecurityTarget asks for authentication; the folder-browsing
  // target gets connection id 1 and its UUID back as Who; any other target, or none, connects with
  // no extra headers.
  if (target && target->data == Bytes(kSecurityTarget, kSecurityTarget + strlen(kSecurityTarget))) {
    code = checkCode(request, headers);
  } else if (target && target->data == kFolderBrowsingUuid) {
    headers.push_back(Header::u32(kHdrConnectionId, 1));
    headers.push_back(Header::bytes(kHdrWho, kFolderBrowsingUuid));
  }
  // Every CONNECT, accepted or not, restarts at the root folder and drops transfers; connected_
  // follows only the final code, so an unauthorized CONNECT leaves the session disconnected.
  path_.clear();
  dropTransfers();
  connected_ = code == kRspSuccess;
  Packet p;
  p.code = code;
  // The answer always advertises kDefaultMtu as this side's packet size, whatever the client
  // offered.
  p.prefix = {0x10, 0x00, static_cast<uint8_t>(kDefaultMtu >> 8),
              static_cast<uint8_t>(kDefaultMtu & 0xFF)};
  p.headers = std::move(headers);
  send_(encode(p));
}

uint8_t StoreSession::checkCode(const Packet& request, std::vector<Header>& headers) {
  const std::string& code = store_.config().code;
  // An empty configured code turns authentication off. Otherwise a response is accepted only
  // against the nonce of a challenge this session sent earlier, and that nonce is cleared on
  // success so it cannot be answered twice; a missing or wrong response gets a fresh nonce, a new
  // challenge header and Unauthorized.
  if (code.empty()) return kRspSuccess;
  if (const Header* response = request.find(kHdrAuthResponse)) {
    auto digest = authField(*response);
    if (digest && !nonce_.empty() && *digest == authDigest(nonce_, code)) {
      nonce_.clear();
      return kRspSuccess;
    }
  }
  nonce_ = randomNonce();
  headers.push_back(challengeHeader(nonce_));
  return kRspUnauthorized;
}

// --- SETPATH --------------------------------------------------------------

void StoreSession::onSetPath(const Packet& request) {
  // Bit 0 of the flags means go up one level first. With no Name header the name is empty, and a
  // Name that is not valid text is refused. Going up at the root gives NotFound, going up with an
  // empty name only goes up, and an empty name without going up returns to the root.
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
  // The new path is built on a copy, so path_ changes only when the combined path resolves to an
  // existing directory; for example {A} with name B becomes {A, B} only if that folder exists.
  if (!safeComponent(*name)) return reply(kRspForbidden);
  PhonePath next = path_;
  next.push_back(*name);
  auto folder = store_.paths().resolve(next);
  if (!folder || !fs::is_directory(*folder)) return reply(kRspNotFound);
  path_ = std::move(next);
  reply(kRspSuccess);
}

// --- GET --------------------------------------------------------------------

void StoreSession::onGet(const Packet& request) {
  // The first packet of a GET resets get_; later packets keep adding Name and Type until the final
  // bit. A Name that is not text sets badName, which startGet refuses.
  if (!get_.active) {
    get_ = {};
    get_.active = true;
  }
  for (const Header& h : request.headers) {
    if (h.id == kHdrName) get_.name = h.asText();
    if (h.id == kHdrType) get_.type = h.asAscii();
    if (h.id == kHdrName && !get_.name) get_.badName = true;
  }
  // Nonfinal packets are only acknowledged with Continue. The object is opened on the first final
  // packet, and each further final packet fetches the next chunk.
  if (!request.final()) return reply(kRspContinue);
  if (!get_.started) {
    uint8_t refusal = startGet();
    if (refusal != 0) {
      // A refused open clears get_, so the next GET starts afresh.
      get_ = {};
      return reply(refusal);
    }
  }
  sendGetChunk();
}

// Opens the requested object; a response code on refusal, else 0.
uint8_t StoreSession::startGet() {
  // started is set before any check, so later packets of this GET only continue sending. Listing,
  // capability and media index objects are built in memory, the index only when the store config
  // allows it; any other request needs a nonempty name and reads a file in the current folder.
  get_.started = true;
  if (get_.badName) return kRspBadRequest;
  StoreObjects& objects = store_.objects();
  if (get_.type == kTypeFolderListing) {
    auto folder = listedFolder();
    if (!folder) return kRspNotFound;
    // The second argument tells the listing writer whether the listed folder is below the root.
    get_.memory = writeFolderListing(objects.listing(*folder), !folder->empty());
  } else if (get_.type == kTypeCapability) {
    get_.memory = writeCapability(objects.capability());
  } else if (get_.type == kTypeMediaIndex && store_.config().mediaIndex) {
    get_.memory = writeMediaIndex(objects.mediaIndex());
  } else if (get_.name && !get_.name->empty()) {
    return openFile(*get_.name);
  } else {
    return kRspBadRequest;
  }
  get_.total = get_.memory.size();
  return 0;
}

// The current folder, or the folder a Name header names inside it;
// nullopt when that is no folder.
std::optional<PhonePath> StoreSession::listedFolder() const {
  if (!get_.name || get_.name->empty()) return path_;
  if (!safeComponent(*get_.name)) return std::nullopt;
  PhonePath folder = path_;
  folder.push_back(*get_.name);
  auto real = store_.paths().resolve(folder);
  std::error_code ec;
  if (!real || !fs::is_directory(*real, ec)) return std::nullopt;
  return folder;
}

uint8_t StoreSession::openFile(const std::string& name) {
  // When the store has a prepared answer for this name, those bytes are sent as they are, and no
  // file is checked or opened.
  get_.answerInstead = store_.objects().answerInstead(name);
  if (get_.answerInstead) return 0;
  if (!safeComponent(name)) return kRspForbidden;
  auto folder = store_.paths().resolve(path_);
  if (!folder) return kRspNotFound;
  fs::path file = *folder / name;
  if (!fs::is_regular_file(file)) return kRspNotFound;
  get_.file = std::make_unique<std::ifstream>(file, std::ios::binary);
  if (!*get_.file) return kRspNotFound;
  std::error_code ec;
  get_.total = fs::file_size(file, ec);
  return 0;
}

void StoreSession::sendGetChunk() {
  if (get_.answerInstead) {
    send_(*get_.answerInstead);
    return;
  }
  std::vector<Header> headers;
  // The Length header goes only in the first chunk and is capped at UINT32_MAX.
  if (!get_.sentLength) {
    headers.push_back(
        Header::u32(kHdrLength, static_cast<uint32_t>(std::min<uint64_t>(get_.total, UINT32_MAX))));
    get_.sentLength = true;
  }
  Packet p;
  p.headers = headers;
  // The body fills what is left of the peer's packet size after the encoded headers and 3 more
  // bytes for the body header's id and length; for example, peerMtu_ 1024 and an encodedSize of 8
  // leave 1013 bytes.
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
  // The chunk that reaches total, or a read that returns nothing, goes as End-of-Body with Success
  // and clears get_; any other chunk goes as Body with Continue, asking for another GET packet.
  bool last = get_.sent >= get_.total || body.empty();
  p.code = last ? kRspSuccess : kRspContinue;
  p.headers.push_back(Header::bytes(last ? kHdrEndOfBody : kHdrBody, std::move(body)));
  send_(encode(p));
  if (last) get_ = {};
}

// --- ACTION -----------------------------------------------------------------

// Move (rename) within the current folder; no other action is offered.
void StoreSession::onAction(const Packet& request) {
  // Renames only inside the songs or playlists folders. Both names must pass safeComponent, the
  // source must be a regular file (else NotFound) and the target must not exist (else Conflict).
  const Header* action = request.find(kHdrActionId);
  const Header* from = request.find(kHdrName);
  const Header* to = request.find(kHdrDestName);
  if (!action || action->value != kActionMove || !from || !to) return reply(kRspBadRequest);
  auto source = from->asText(), target = to->asText();
  if (!source || !target || !safeComponent(*source) || !safeComponent(*target))
    return reply(kRspForbidden);
  const StorePaths& paths = store_.paths();
  auto folder = paths.resolve(path_);
  if (!folder || (!paths.inSongs(path_) && !paths.inPlaylists(path_))) return reply(kRspForbidden);
  std::error_code ec;
  if (!fs::is_regular_file(*folder / *source, ec)) return reply(kRspNotFound);
  if (fs::exists(*folder / *target, ec)) return reply(kRspConflict);
  fs::rename(*folder / *source, *folder / *target, ec);
  reply(ec ? kRspInternalError : kRspSuccess);
}

// --- PUT / DELETE -----------------------------------------------------------

void StoreSession::onPut(const Packet& request) {
  // As with GET, the first packet resets put_ and later packets accumulate into it.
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
      case kHdrLength: put_.announced = h.value; break;
      case kHdrBody:
      case kHdrEndOfBody:
        put_.hasBody = true;
        // The temporary file opens at the first body header, so a Length header earlier in the
        // same packet is already known for the room check; body bytes are written as they arrive.
        if (!put_.failed && !put_.file && !openPut()) break;
        if (put_.file && !writeAll(h.data)) put_.failed = kRspInternalError;
        break;
      default: break;
    }
  }
  // A nonfinal packet that names the object opens the file even before any body arrives.
  if (!put_.failed && !request.final() && !put_.file && put_.name) openPut();
  if (!request.final()) {
    // A failure seen on a nonfinal packet ends the PUT at once with its code instead of Continue.
    if (put_.failed) {
      uint8_t code = put_.failed;
      dropTransfers();
      return reply(code);
    }
    return reply(kRspContinue);
  }
  // On the final packet, a PUT with a body or an open file is stored, and one with neither deletes
  // the named file. Any code other than Success drops the transfers, so the temporary file is
  // discarded.
  uint8_t code = put_.failed                 ? put_.failed
                 : put_.hasBody || put_.file ? completePut()
                                             : deleteNamed();
  if (code != kRspSuccess) dropTransfers();
  put_ = {};
  reply(code);
}

// Checks the target and opens the temporary file; false sets failed.
bool StoreSession::openPut() {
  const StorePaths& paths = store_.paths();
  // Writing is allowed only into the songs or playlists folders, under a name that passes
  // safeComponent.
  if (!put_.name || !safeComponent(*put_.name)) {
    put_.failed = kRspForbidden;
    return false;
  }
  auto folder = paths.resolve(path_);
  bool songs = paths.inSongs(path_), playlists = paths.inPlaylists(path_);
  if (!folder || (!songs && !playlists)) {
    put_.failed = kRspForbidden;
    return false;
  }
  put_.target = *folder / *put_.name;
  // A new playlist is refused once the playlist folder already holds playlistMax .pls files;
  // replacing an existing one is allowed.
  if (playlists && !fs::exists(put_.target) && playlistCount() >= store_.config().playlistMax) {
    put_.failed = kRspDatabaseFull;
    return false;
  }
  // A replaced file gives its room back.
  if (put_.announced > freeBytes(paths.memoryOf(path_)) + existingSize(put_.target)) {
    // The announced Length must fit in the memory's free bytes plus the replaced file's size; for
    // example, 300 free and a 200-byte old file let 500 bytes through.
    put_.failed = kRspDatabaseFull;
    return false;
  }
  platform::ErrorCode error = platform::kErrorSuccess;
  // The file is only committed in completePut; dropping put_ before that discards it. The error
  // code returned here is not examined, and any failure becomes InternalError.
  put_.file = platform::AtomicFile::begin(put_.target, std::nullopt, error);
  if (!put_.file) {
    put_.failed = kRspInternalError;
    return false;
  }
  return true;
}

bool StoreSession::writeAll(const Bytes& data) {
  // received counts only the bytes the file accepted.
  if (!put_.file->write(data.data(), data.size())) return false;
  put_.received += data.size();
  return true;
}

uint8_t StoreSession::completePut() {
  // Opens the file if none is open yet, then repeats the room check with the bytes actually
  // received, since Length may be absent or differ, before committing.
  if (!put_.file && !openPut()) return put_.failed;
  if (put_.received > freeBytes(store_.paths().memoryOf(path_)) + existingSize(put_.target))
    return kRspDatabaseFull;
  return put_.file->commit() == platform::kErrorSuccess ? kRspSuccess : kRspInternalError;
}

uint8_t StoreSession::deleteNamed() {
  // Removes a regular file from the current folder; a bad name gives Forbidden, and an unresolved
  // folder or a non-file gives NotFound.
  if (!put_.name || !safeComponent(*put_.name)) return kRspForbidden;
  auto folder = store_.paths().resolve(path_);
  if (!folder) return kRspNotFound;
  fs::path target = *folder / *put_.name;
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return kRspNotFound;
  return fs::remove(target, ec) ? kRspSuccess : kRspInternalError;
}

uint64_t StoreSession::freeBytes(int memory) const {
  Capability c = store_.objects().capability();
  // The index comes from memoryOf. An index out of range counts as no room, so any PUT of a
  // nonzero size is refused.
  if (memory < 0 || static_cast<size_t>(memory) >= c.memories.size()) return 0;
  return c.memories[static_cast<size_t>(memory)].free;
}

int StoreSession::playlistCount() const {
  int count = 0;
  std::error_code ec;
  // An unreadable playlist folder yields no entries and counts as 0.
  for (const auto& item : fs::directory_iterator(store_.paths().playlistFolder(), ec))
    if (hasExtension(item.path(), ".pls")) ++count;
  return count;
}

void StoreSession::dropTransfers() {
  put_ = {};  // a file still arriving is discarded with its temporary
  get_ = {};
}

}  // namespace orin::phone
