/*
 * Runs OBEX requests over one PacketChannel. send() drops stale input, prefixes the connection id
 * and checks the packet against the peer's packet size. exchange() pairs send() with a single
 * answer read, and judge() classifies that answer. connect() sets peerMtu_, connectionId_ and
 * connected_, which every later request relies on, so it comes first. get() and put() loop
 * exchanges until Success, cancel, a size or pace limit, or a failure, and send ABORT on the ways
 * out. fromStatus() marks a closed line, so the destructor then skips DISCONNECT.
 */
#include "obex_client.h"

#include <algorithm>

namespace orin::ferrylink {

using namespace orin::obex;

namespace {

// A short fixed wait for ABORT and the destructor's DISCONNECT, independent of the answer
// time-out.
constexpr auto kAbortWait = std::chrono::milliseconds(800);
// The first CONNECT waits this long before the line is let fall quiet and it
// is sent again; longer than a phone takes to answer, shorter than a phone
// takes to give up an unfinished packet plus the quiet wait.
constexpr auto kFirstConnectWait = std::chrono::milliseconds(2000);
// Before the second CONNECT the line must stay silent for kQuietGap, and waitForQuiet waits at
// most kQuietLimit for that.
constexpr auto kQuietGap = std::chrono::milliseconds(1000);
constexpr auto kQuietLimit = std::chrono::milliseconds(5000);
// The smallest CONNECT answer: code, length, version, flags, packet size.
constexpr size_t kConnectAnswerSize = 7;
// A GET whose answers keep coming without the object is cut off: a few
// "Continue" answers without body bytes in a row are normal, this many are
// not; and the whole GET must keep a least pace after a start-up allowance
// of this many answer time-outs.
constexpr int kMaxEmptyContinues = 64;
constexpr int kGetAllowanceAnswers = 12;
constexpr uint64_t kMinGetBytesPerSecond = 2048;

bool isContinue(uint8_t code) { return code == kRspContinue; }
bool isSuccess(uint8_t code) { return code == kRspSuccess; }

// Any value outside the listed statuses falls through to LinkLost.
Outcome outcomeOf(LinkStatus status) {
  switch (status) {
    case LinkStatus::Ok: return Outcome::Ok;
    case LinkStatus::Timeout: return Outcome::Silent;
    case LinkStatus::Closed: return Outcome::LinkLost;
    case LinkStatus::Malformed: return Outcome::Malformed;
    case LinkStatus::Cancelled: return Outcome::Cancelled;
  }
  return Outcome::LinkLost;
}

}  // namespace

ObexClient::ObexClient(int fd, const std::atomic<bool>* cancel,
                       std::chrono::milliseconds answerTimeout)
    : channel_(fd), cancel_(cancel), timeout_(answerTimeout) {
  // Input from an earlier session is dropped before the first request.
  channel_.discardInput();
}

ObexClient::~ObexClient() {
  // DISCONNECT is sent only for a live connection on a line not known closed. It is best effort: a
  // write failure just returns, and the read answer is ignored.
  if (!connected_ || lineLost_) return;
  Packet request;
  request.code = kOpDisconnect;
  if (connectionId_) request.headers.push_back(Header::u32(kHdrConnectionId, *connectionId_));
  channel_.discardInput();
  if (channel_.write(encode(request), kAbortWait) != LinkStatus::Ok) return;
  Bytes raw;
  channel_.read(raw, kAbortWait);
}

Outcome ObexClient::fromStatus(LinkStatus status) {
  // Remembering a closed line lets the destructor skip a DISCONNECT that could not arrive.
  if (status == LinkStatus::Closed) lineLost_ = true;
  return outcomeOf(status);
}

// Writes a request after dropping whatever arrived before it.
Outcome ObexClient::send(const Packet& request) {
  Packet sent = request;
  // The request is copied so the caller's packet stays unchanged. The connection id goes ahead of
  // all other headers, and CONNECT never carries one because it is the request that obtains it.
  if (connectionId_ && request.code != kOpConnect)
    sent.headers.insert(sent.headers.begin(), Header::u32(kHdrConnectionId, *connectionId_));
  Bytes wire = encode(sent);
  // CONNECT is exempt because the peer's size is not known until it answers. Any other packet over
  // peerMtu_ is refused without being written.
  if (wire.size() > peerMtu_ && request.code != kOpConnect) return Outcome::Malformed;
  channel_.discardInput();
  return fromStatus(channel_.write(wire, timeout_));
}

// Refused for an error response (kept in refusal_), else Ok.
Outcome ObexClient::judge(Packet& answer) {
  // refusal_ is cleared on every judged answer, so refusal() reflects only the latest one.
  refusal_ = 0;
  if (!isSuccess(answer.code) && !isContinue(answer.code)) {
    refusal_ = answer.code;
    return Outcome::Refused;
  }
  return Outcome::Ok;
}

Outcome ObexClient::exchange(const Packet& request, Packet& answer, Prefix answerPrefix) {
  if (Outcome sent = send(request); sent != Outcome::Ok) return sent;
  Bytes raw;
  // A running exchange is not cut short by cancel: the answer is awaited
  // so that the line stays in step; the caller aborts afterwards.
  if (auto status = channel_.read(raw, timeout_, kMaxPacket); status != LinkStatus::Ok)
    return fromStatus(status);
  auto decoded = decode(raw.data(), raw.size(), answerPrefix);
  if (!decoded) return Outcome::Malformed;
  answer = std::move(*decoded);
  return judge(answer);
}

// One CONNECT: packets that cannot be a CONNECT answer (too short for its
// fields, or no response at all) are passed over until `wait` ends.
Outcome ObexClient::connectOnce(const Packet& request, Packet& answer,
                                std::chrono::milliseconds wait) {
  if (Outcome sent = send(request); sent != Outcome::Ok) return sent;
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    // The remaining time is recomputed on each pass, so skipped packets do not extend the overall
    // wait.
    if (left.count() <= 0) return Outcome::Silent;
    Bytes raw;
    LinkStatus status = channel_.read(raw, left, kMaxPacket);
    if (status == LinkStatus::Malformed) {
      // A garbled packet's leftover bytes are dropped and the wait goes on, rather than failing
      // the CONNECT.
      channel_.clearPending();
      continue;
    }
    if (status != LinkStatus::Ok) return fromStatus(status);
    // A real CONNECT answer has the final bit set and is at least kConnectAnswerSize bytes. Stale
    // or partial packets fail that check and are skipped.
    if (raw.size() < kConnectAnswerSize || !(raw[0] & kFinalBit)) continue;
    auto decoded = decode(raw.data(), raw.size(), Prefix::Connect);
    if (!decoded) continue;
    answer = std::move(*decoded);
    return judge(answer);
  }
}

Outcome ObexClient::connect(const Bytes& target, std::vector<Header> extra, Packet* answerOut) {
  Packet request;
  request.code = kOpConnect;
  // Prefix: version byte, flags 0, then our packet size high byte first.
  request.prefix = {0x10, 0x00, static_cast<uint8_t>(kDefaultMtu >> 8),
                    static_cast<uint8_t>(kDefaultMtu & 0xFF)};
  if (!target.empty()) request.headers.push_back(Header::bytes(kHdrTarget, target));
  for (auto& h : extra) request.headers.push_back(std::move(h));
  Packet answer;
  // State is reset first, so a failed connect leaves the client disconnected with no id.
  connectionId_.reset();
  connected_ = false;
  // Both tries together take about the answer time-out.
  const auto firstWait = std::min(timeout_, kFirstConnectWait);
  Outcome outcome = connectOnce(request, answer, firstWait);
  if (outcome == Outcome::Silent && channel_.waitForQuiet(kQuietGap, kQuietLimit))
    outcome = connectOnce(request, answer, std::max(timeout_ - firstWait - kQuietGap, firstWait));
  // The peer's size is taken whenever a four-byte prefix came back, even on refusal. It is capped
  // at our own kDefaultMtu and kept within kMinPacket..kMaxPacket.
  if (answer.prefix.size() == 4) {
    size_t mtu = (size_t(answer.prefix[2]) << 8) | answer.prefix[3];
    peerMtu_ = std::clamp(std::min<size_t>(mtu, kDefaultMtu), kMinPacket, kMaxPacket);
  }
  if (outcome == Outcome::Ok) {
    connected_ = true;
    if (const Header* id = answer.find(kHdrConnectionId)) connectionId_ = id->value;
  }
  if (answerOut) *answerOut = std::move(answer);
  return outcome;
}

Outcome ObexClient::disconnect() {
  Packet request, answer;
  request.code = kOpDisconnect;
  Outcome outcome = exchange(request, answer);
  // Id and connected_ are cleared whatever the outcome, so the destructor does not send a second
  // DISCONNECT.
  connectionId_.reset();
  connected_ = false;
  return outcome;
}

Outcome ObexClient::setPath(const std::string& name) {
  Packet request, answer;
  request.code = kOpSetPath;
  // SETPATH flags: 0x02 means do not create the folder, and 0x03 adds going up one level, which
  // carries no Name.
  request.prefix = {static_cast<uint8_t>(name == ".." ? 0x03 : 0x02), 0x00};
  if (name != "..") request.headers.push_back(Header::text(kHdrName, name));
  if (name.empty()) request.headers.back().data.clear();  // an empty Name goes to the root
  return exchange(request, answer);
}

Outcome ObexClient::setPathAbsolute(const std::string& phonePath) {
  // Always starts at the root. Example "/Sounds/sub": root, then the empty part before the slash
  // is skipped, then "Sounds", then "sub". The loop stops at the first failed step.
  Outcome outcome = setPath("");
  for (size_t start = 0; outcome == Outcome::Ok && start < phonePath.size();) {
    size_t slash = phonePath.find('/', start);
    std::string part =
        phonePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) outcome = setPath(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return outcome;
}

Outcome ObexClient::abort() {
  Packet request;
  request.code = kOpAbort;
  // ABORT bypasses send(), so no input is dropped and no size check runs. The id is therefore
  // added here, and the answer's content is ignored.
  if (connectionId_) request.headers.push_back(Header::u32(kHdrConnectionId, *connectionId_));
  if (auto status = channel_.write(encode(request), kAbortWait); status != LinkStatus::Ok)
    return fromStatus(status);
  Bytes raw;
  auto status = channel_.read(raw, kAbortWait);
  return fromStatus(status);
}

Outcome ObexClient::get(const std::string& name, const std::string& type, const Sink& sink,
                        uint64_t maxSize) {
  Packet request, answer;
  // The final bit marks the whole request as sent in this one packet.
  request.code = kOpGet | kFinalBit;
  if (!type.empty()) request.headers.push_back(Header::ascii(kHdrType, type));
  if (!name.empty()) request.headers.push_back(Header::text(kHdrName, name));
  uint64_t total = 0, received = 0;
  int emptyContinues = 0;
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    Outcome outcome = exchange(request, answer);
    if (outcome != Outcome::Ok) return outcome;
    const uint64_t before = received;
    for (const Header& h : answer.headers) {
      // total follows the latest Length header and is passed to the sink (0 until one arrives).
      if (h.id == kHdrLength) total = h.value;
      if (h.id != kHdrBody && h.id != kHdrEndOfBody) continue;
      received += h.data.size();
      // The limit is checked before the sink, so an over-limit piece is never handed out.
      if (received > maxSize) {
        abort();
        return Outcome::Malformed;
      }
      if (!sink(h.data.data(), h.data.size(), total)) {
        // ABORT only while the phone still answers Continue. After Success there is nothing left
        // to stop.
        if (isContinue(answer.code)) abort();
        return Outcome::Ok;
      }
    }
    if (isSuccess(answer.code)) return Outcome::Ok;
    // Cancel is seen only between exchanges, never during one.
    if (cancel_ && cancel_->load()) {
      abort();
      return Outcome::Cancelled;
    }
    emptyContinues = received == before ? emptyContinues + 1 : 0;
    if (emptyContinues > kMaxEmptyContinues) {
      abort();
      return Outcome::Malformed;
    }
    const auto allowance =
        timeout_ * kGetAllowanceAnswers + std::chrono::seconds(received / kMinGetBytesPerSecond);
    if (std::chrono::steady_clock::now() - started > allowance) {
      abort();
      return Outcome::Silent;
    }
    // Later GET packets carry no Name or Type; send() still adds the connection id.
    request.headers.clear();
  }
}

Outcome ObexClient::getText(const std::string& type, std::string& text, uint64_t maxSize) {
  text.clear();
  return get(
      "", type,
      [&text](const uint8_t* data, size_t size, uint64_t) {
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      maxSize);
}

Outcome ObexClient::put(const std::string& name, uint64_t length, const Source& source,
                        const Progress& progress) {
  Packet request, answer;
  request.code = kOpPut;
  request.headers.push_back(Header::text(kHdrName, name));
  // The Length header holds four bytes, so larger lengths are sent as UINT32_MAX.
  request.headers.push_back(
      Header::u32(kHdrLength, static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX))));
  uint64_t done = 0;
  Bytes buffer;
  for (;;) {
    // Room for body bytes is the peer size minus the packet as built so far. That leaves 3 bytes
    // for the body header and 5 for the connection id that send() inserts. The first packet also
    // carries Name and Length, so it holds less body.
    size_t overhead = encodedSize(request) + 3 + (connectionId_ ? 5 : 0);
    buffer.resize(peerMtu_ > overhead ? peerMtu_ - overhead : 0);
    ssize_t got = source(buffer.data(), buffer.size());
    // A source error aborts the PUT and reports Refused.
    if (got < 0) {
      abort();
      return Outcome::Refused;
    }
    buffer.resize(static_cast<size_t>(got));
    // A zero-byte read ends the PUT with a final packet holding an empty End-of-Body.
    bool last = got == 0;
    request.code = last ? (kOpPut | kFinalBit) : kOpPut;
    request.headers.push_back(Header::bytes(last ? kHdrEndOfBody : kHdrBody, buffer));
    Outcome outcome = exchange(request, answer);
    if (outcome != Outcome::Ok) return outcome;
    done += static_cast<uint64_t>(got);
    if (progress) progress(done);
    // Only Success to the final packet counts; Continue there is reported as Malformed.
    if (last) return isSuccess(answer.code) ? Outcome::Ok : Outcome::Malformed;
    if (cancel_ && cancel_->load()) {
      abort();
      return Outcome::Cancelled;
    }
    request.headers.clear();
  }
}

Outcome ObexClient::remove(const std::string& name) {
  Packet request, answer;
  // A final PUT with a Name and no body asks the phone to delete that file.
  request.code = kOpPut | kFinalBit;
  request.headers.push_back(Header::text(kHdrName, name));
  return exchange(request, answer);
}

Outcome ObexClient::rename(const std::string& from, const std::string& to) {
  Packet request, answer;
  request.code = kOpAction;
  request.headers.push_back(Header::u32(kHdrActionId, kActionMove));
  request.headers.push_back(Header::text(kHdrName, from));
  request.headers.push_back(Header::text(kHdrDestName, to));
  return exchange(request, answer);
}

}  // namespace orin::ferrylink
