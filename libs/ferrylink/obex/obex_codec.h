#pragma once
// A small OBEX codec: packets, headers, the connection prefix and the
// authentication digest. Shared by the transfer library (client side) and
// the virtual phone's file store (server side). Every length read from the
// wire is checked against the bytes present and against kMaxPacket.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orin::obex {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kMaxPacket = 0xFFFF;
inline constexpr size_t kMinPacket = 255;
inline constexpr uint16_t kDefaultMtu = 0xFFFF;

// Request opcodes (final bit included where the request is always final).
inline constexpr uint8_t kOpConnect = 0x80;
inline constexpr uint8_t kOpDisconnect = 0x81;
inline constexpr uint8_t kOpPut = 0x02;
inline constexpr uint8_t kOpGet = 0x03;
inline constexpr uint8_t kOpSetPath = 0x85;
inline constexpr uint8_t kOpAction = 0x86;  // ACTION: move/rename
inline constexpr uint8_t kOpAbort = 0xFF;
inline constexpr uint8_t kFinalBit = 0x80;

// Response codes (always with the final bit).
inline constexpr uint8_t kRspContinue = 0x90;
inline constexpr uint8_t kRspSuccess = 0xA0;
inline constexpr uint8_t kRspBadRequest = 0xC0;
inline constexpr uint8_t kRspUnauthorized = 0xC1;
inline constexpr uint8_t kRspForbidden = 0xC3;
inline constexpr uint8_t kRspNotFound = 0xC4;
inline constexpr uint8_t kRspNotAcceptable = 0xC6;
inline constexpr uint8_t kRspConflict = 0xC9;
inline constexpr uint8_t kRspEntityTooLarge = 0xCD;
inline constexpr uint8_t kRspInternalError = 0xD0;
inline constexpr uint8_t kRspServiceUnavailable = 0xD3;
inline constexpr uint8_t kRspDatabaseFull = 0xE0;

// Header identifiers; the two top bits give the encoding.
inline constexpr uint8_t kHdrName = 0x01;    // UTF-16BE text
inline constexpr uint8_t kHdrType = 0x42;    // ASCII, zero-terminated
inline constexpr uint8_t kHdrLength = 0xC3;  // 4 bytes
inline constexpr uint8_t kHdrTarget = 0x46;
inline constexpr uint8_t kHdrWho = 0x4A;
inline constexpr uint8_t kHdrBody = 0x48;
inline constexpr uint8_t kHdrEndOfBody = 0x49;
inline constexpr uint8_t kHdrAppParams = 0x4C;
inline constexpr uint8_t kHdrAuthChallenge = 0x4D;
inline constexpr uint8_t kHdrAuthResponse = 0x4E;
inline constexpr uint8_t kHdrConnectionId = 0xCB;
inline constexpr uint8_t kHdrDescription = 0x05;  // UTF-16BE text
inline constexpr uint8_t kHdrDestName = 0x15;     // UTF-16BE text
inline constexpr uint8_t kHdrActionId = 0x94;     // 1 byte
inline constexpr uint8_t kActionMove = 0x01;

// The File Transfer service: F9EC7BC4-953C-11D2-984E-525400DC9E09.
extern const Bytes kFolderBrowsingUuid;

struct Header {
  uint8_t id = 0;
  Bytes data;          // byte sequences and texts as on the wire
  uint32_t value = 0;  // 1- and 4-byte quantities

  static Header text(uint8_t id, const std::string& utf8);   // UTF-16BE, zero-terminated
  static Header ascii(uint8_t id, const std::string& text);  // zero-terminated
  static Header bytes(uint8_t id, Bytes data);
  static Header u32(uint8_t id, uint32_t value);
  // The UTF-8 form of a text header; nullopt when the UTF-16 is malformed.
  std::optional<std::string> asText() const;
  std::string asAscii() const;
};

struct Packet {
  uint8_t code = 0;
  Bytes prefix;  // CONNECT: version, flags, MTU; SETPATH: flags, constants
  std::vector<Header> headers;

  const Header* find(uint8_t id) const;
  bool final() const { return (code & kFinalBit) != 0; }
};

// How many fixed bytes follow the length field for a packet of this code
// (4 for CONNECT requests and their answers, 2 for SETPATH requests).
enum class Prefix { None, Connect, SetPath };

Bytes encode(const Packet& packet);
// Parses one complete packet (exactly `size` bytes, as its length field
// says). nullopt for a malformed packet.
std::optional<Packet> decode(const uint8_t* data, size_t size, Prefix prefix);
// The size announced by a packet's first three bytes; nullopt when fewer
// than three bytes are present. 0 when the announced size is impossible.
std::optional<size_t> announcedSize(const uint8_t* data, size_t size);

// The number of bytes encode() produces for the packet.
size_t encodedSize(const Packet& packet);

// Authentication: MD5 of "nonce:secret" (OBEX authentication digest).
Bytes md5(const Bytes& data);
Bytes authDigest(const Bytes& nonce, const std::string& secret);
// The challenge header value (tag 0 = nonce) and response (tag 0 = digest).
Header challengeHeader(const Bytes& nonce);
Header responseHeader(const Bytes& digest);
// The 16-byte field of tag 0 in a challenge or response; nullopt if absent.
std::optional<Bytes> authField(const Header& header, uint8_t tag = 0);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, uint32_t codePoint);
std::string utf16beToUtf8(const uint8_t* data, size_t size, bool* ok = nullptr);
Bytes utf8ToUtf16be(const std::string& text);

}  // namespace orin::obex
