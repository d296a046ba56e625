/*
 * Converts OBEX packets between the Packet and Header structs and wire bytes, and adds the
 * UTF-16BE text, MD5 and authentication-field helpers these packets need. The two top bits of each
 * header id pick one of four encodings, and encodedSize, encode and decode switch on that same
 * choice, so their sizes and layouts agree. decode must be told which fixed prefix follows the
 * length field, since the bytes do not say. Authentication hashes nonce, ':' and secret with MD5
 * and wraps nonces and digests in tag-length-value header data.
 */
#include "obex_codec.h"

#include <array>
#include <cmath>

namespace orin::obex {

const Bytes kFolderBrowsingUuid = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                   0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

namespace {

enum class Encoding { Text, Bytes, Byte, Quad };

// Masks the two top bits: kHdrName 0x01 is Text, kHdrBody 0x48 is Bytes, kHdrActionId 0x94 is
// Byte, kHdrConnectionId 0xCB is Quad.
Encoding encodingOf(uint8_t id) {
  switch (id & 0xC0) {
    case 0x00: return Encoding::Text;
    case 0x40: return Encoding::Bytes;
    case 0x80: return Encoding::Byte;
    default: return Encoding::Quad;
  }
}

size_t prefixSize(Prefix prefix) {
  switch (prefix) {
    case Prefix::Connect: return 4;
    case Prefix::SetPath: return 2;
    default: return 0;
  }
}

// Only the low 16 bits are written, big-endian; e.g. 0x0123 gives 01 23.
void put16(Bytes& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

// A UTF-16 NUL unit of two zero bytes follows the text; e.g. "A" becomes 00 41 00 00.
Header Header::text(uint8_t id, const std::string& utf8) {
  Header h;
  h.id = id;
  h.data = utf8ToUtf16be(utf8);
  h.data.push_back(0);
  h.data.push_back(0);
  return h;
}

Header Header::ascii(uint8_t id, const std::string& text) {
  Header h;
  h.id = id;
  h.data.assign(text.begin(), text.end());
  h.data.push_back(0);
  return h;
}

Header Header::bytes(uint8_t id, Bytes data) {
  Header h;
  h.id = id;
  h.data = std::move(data);
  return h;
}

Header Header::u32(uint8_t id, uint32_t value) {
  Header h;
  h.id = id;
  h.value = value;
  return h;
}

// One trailing NUL unit is dropped before converting; utf16beToUtf8 also stops at an embedded NUL,
// so any text after it is left out.
std::optional<std::string> Header::asText() const {
  size_t size = data.size();
  if (size >= 2 && data[size - 1] == 0 && data[size - 2] == 0) size -= 2;
  bool ok = true;
  std::string text = utf16beToUtf8(data.data(), size, &ok);
  if (!ok) return std::nullopt;
  return text;
}

// Cut at the first zero byte, so a terminated and an unterminated value give the same text.
std::string Header::asAscii() const {
  std::string text(data.begin(), data.end());
  auto end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The first header with the id wins; later duplicates are not reached.
const Header* Packet::find(uint8_t id) const {
  for (const Header& h : headers) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

// 3 bytes for opcode and length plus the prefix, then per header: 3 plus data for texts and byte
// sequences, 2 for one-byte values, 5 for four-byte ones. Example: a packet with only a Name "A"
// (4 data bytes) is 3 + 7 = 10.
size_t encodedSize(const Packet& packet) {
  size_t size = 3 + packet.prefix.size();
  for (const Header& h : packet.headers) {
    switch (encodingOf(h.id)) {
      case Encoding::Text:
      case Encoding::Bytes: size += 3 + h.data.size(); break;
      case Encoding::Byte: size += 2; break;
      case Encoding::Quad: size += 5; break;
    }
  }
  return size;
}

Bytes encode(const Packet& packet) {
  Bytes out;
  out.reserve(encodedSize(packet));
  out.push_back(packet.code);
  // The length field counts the whole packet, these three bytes included.
  put16(out, encodedSize(packet));
  out.insert(out.end(), packet.prefix.begin(), packet.prefix.end());
  for (const Header& h : packet.headers) {
    out.push_back(h.id);
    switch (encodingOf(h.id)) {
      case Encoding::Text:
      case Encoding::Bytes:
        put16(out, 3 + h.data.size());
        out.insert(out.end(), h.data.begin(), h.data.end());
        break;
      // Only the low byte of value goes out for one-byte headers.
      case Encoding::Byte: out.push_back(static_cast<uint8_t>(h.value)); break;
      case Encoding::Quad: put32(out, h.value); break;
    }
  }
  return out;
}

// Reads the big-endian length in bytes 1 and 2. A length of 0, 1 or 2 cannot even cover those
// three bytes and is turned into 0, so callers can reject it.
std::optional<size_t> announcedSize(const uint8_t* data, size_t size) {
  if (size < 3) return std::nullopt;
  size_t announced = (size_t(data[1]) << 8) | data[2];
  return announced < 3 ? 0 : announced;
}

std::optional<Packet> decode(const uint8_t* data, size_t size, Prefix prefix) {
  auto announced = announcedSize(data, size);
  size_t fixed = 3 + prefixSize(prefix);
  // The buffer must be exactly the announced size and hold the prefix; a 0 mark never equals a
  // size of three or more.
  if (!announced || *announced != size || size < fixed) return std::nullopt;
  Packet packet;
  packet.code = data[0];
  packet.prefix.assign(data + 3, data + fixed);
  size_t pos = fixed;
  while (pos < size) {
    Header h;
    h.id = data[pos];
    switch (encodingOf(h.id)) {
      case Encoding::Text:
      case Encoding::Bytes: {
        // Each case checks that the bytes left hold the header's fixed part before reading, so a
        // cut-off last header fails instead of reading past size.
        if (size - pos < 3) return std::nullopt;
        size_t length = (size_t(data[pos + 1]) << 8) | data[pos + 2];
        // The header length includes its own 3 bytes; e.g. 48 00 05 'h' 'i' gives length 5 and 2
        // data bytes.
        if (length < 3 || length > size - pos) return std::nullopt;
        h.data.assign(data + pos + 3, data + pos + length);
        if (encodingOf(h.id) == Encoding::Text && h.data.size() % 2 != 0) return std::nullopt;
        pos += length;
        break;
      }
      case Encoding::Byte:
        if (size - pos < 2) return std::nullopt;
        h.value = data[pos + 1];
        pos += 2;
        break;
      case Encoding::Quad:
        if (size - pos < 5) return std::nullopt;
        h.value = (uint32_t(data[pos + 1]) << 24) | (uint32_t(data[pos + 2]) << 16) |
                  (uint32_t(data[pos + 3]) << 8) | data[pos + 4];
        pos += 5;
        break;
    }
    packet.headers.push_back(std::move(h));
  }
  return packet;
}

// --- text ---------------------------------------------------------------

void appendUtf8(std::string& out, uint32_t cp) {
  // Picks 1 to 4 bytes by magnitude; e.g. U+00E9 gives C3 A9 and U+20AC gives E2 82 AC.
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Reads 2-byte big-endian units and stops at a NUL unit. An odd size, a high surrogate with no low
// one after it, or a lone low surrogate sets *ok false and returns what was converted so far.
std::string utf16beToUtf8(const uint8_t* data, size_t size, bool* ok) {
  std::string out;
  bool good = size % 2 == 0;
  for (size_t i = 0; good && i + 1 < size; i += 2) {
    uint32_t cp = (uint32_t(data[i]) << 8) | data[i + 1];
    if (cp == 0) break;
    if (cp >= 0xD800 && cp < 0xDC00) {
      if (i + 3 >= size) {
        good = false;
        break;
      }
      uint32_t low = (uint32_t(data[i + 2]) << 8) | data[i + 3];
      if (low < 0xDC00 || low >= 0xE000) {
        good = false;
        break;
      }
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      good = false;
      break;
    }
    appendUtf8(out, cp);
  }
  if (ok) *ok = good;
  return out;
}

// The sequence length comes from the lead byte alone, and the low six bits of the following bytes
// are taken. A lead byte with too few bytes after it, or a stray continuation byte, becomes U+FFFD
// and uses up one byte.
Bytes utf8ToUtf16be(const std::string& text) {
  Bytes out;
  auto unit = [&out](uint32_t u) {
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u));
  };
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<uint8_t>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < text.size()) {
      cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
           (text[i + 3] & 0x3F);
      n = 4;
    }
    i += n;
    // Code points above U+FFFF become a surrogate pair: 0x1F600 − 0x10000 = 0xF600 gives D83D and
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// --- authentication ---------------------------------------------------------

namespace {

// RFC 1321 MD5.
class Md5 {
 public:
  // Pads with 0x80, then zeros up to 56 mod 64, then the bit length little-endian, and runs each
  // 64-byte block through transform; e.g. a 3-byte message pads to one block. transform adds into
  // state_, so md5() uses a fresh object for each digest.
  Bytes digest(const Bytes& message) {
    Bytes data = message;
    uint64_t bits = uint64_t(message.size()) * 8;
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    for (size_t block = 0; block < data.size(); block += 64) transform(&data[block]);
    Bytes out;
    for (uint32_t v : state_)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
  }

 private:
  static uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

  void transform(const uint8_t* block) {
    static constexpr std::array<int, 64> kShift = {
        7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    // Round constants are built at first use as floor(|sin(i+1)| × 2^32).
    static const std::array<uint32_t, 64> kSine = [] {
      std::array<uint32_t, 64> k{};
      for (int i = 0; i < 64; ++i)
        k[i] = static_cast<uint32_t>(
            static_cast<uint64_t>(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
      return k;
    }();
    uint32_t m[16];
    // Message words are read little-endian.
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
             (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Four rounds of 16 steps, each round with its own mixing function and word order g.
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      uint32_t next = d;
      d = c;
      c = b;
      b = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
      a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  std::array<uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

}  // namespace

Bytes md5(const Bytes& data) { return Md5().digest(data); }

// The digest input is the nonce bytes, ':' and then the secret's bytes.
Bytes authDigest(const Bytes& nonce, const std::string& secret) {
  Bytes input = nonce;
  input.push_back(':');
  input.insert(input.end(), secret.begin(), secret.end());
  return md5(input);
}

// The value is tag 0, a one-byte length, then the nonce; the length byte keeps only the low 8 bits
// of the size.
Header challengeHeader(const Bytes& nonce) {
  Bytes value = {0x00, static_cast<uint8_t>(nonce.size())};
  value.insert(value.end(), nonce.begin(), nonce.end());
  return Header::bytes(kHdrAuthChallenge, value);
}

Header responseHeader(const Bytes& digest) {
  Bytes value = {0x00, static_cast<uint8_t>(digest.size())};
  value.insert(value.end(), digest.begin(), digest.end());
  return Header::bytes(kHdrAuthResponse, value);
}

// Walks tag-length-value triples. A length that runs past the data ends the walk with nullopt, and
// the matching tag must carry exactly 16 bytes; e.g. 00 10 followed by 16 bytes returns those 16.
std::optional<Bytes> authField(const Header& header, uint8_t tag) {
  const Bytes& d = header.data;
  for (size_t pos = 0; pos + 2 <= d.size();) {
    size_t length = d[pos + 1];
    if (length > d.size() - pos - 2) return std::nullopt;
    if (d[pos] == tag) {
      if (length != 16) return std::nullopt;
      return Bytes(d.begin() + pos + 2, d.begin() + pos + 2 + length);
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

}  // namespace orin::obex
