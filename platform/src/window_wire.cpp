/*
 * Turns window messages into fixed request and reply records, and lets bind and connect reach
 * socket paths too long for sockaddr_un. Fields are copied in and out at fixed offsets with
 * memcpy, so the byte arrays need no alignment: magic at 0, message at 4, wParam at 8, lParam at
 * 16, flags at 24 and data size at 28, 32 bytes in all. A reply is the single 64-bit result.
 * decodeRequest checks only the magic and the size limit and returns the size, so the caller reads
 * that many bytes after the record.
 */
#include "window_wire.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orin::platform::detail {

namespace {

constexpr uint32_t kMagic = 0x4f52574d;  // "ORWM"
constexpr uint32_t kAwaitsReply = 1;

template <typename T>
void put(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T get(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// When the path and its closing NUL do not fit in sun_path, the folder is opened with O_PATH and
// reached as /proc/self/fd/N/NAME, so a 150-byte path becomes something like
// /proc/self/fd/7/NAME.sock. If even that is too long, the call is never made and errno is
// ENAMETOOLONG.
template <typename Call>
int withSocketAddress(const std::filesystem::path& path, Call call) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string target = path.string();
  int dirFd = -1;
  if (target.size() >= sizeof address.sun_path) {
    dirFd = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return -1;
    target = "/proc/self/fd/" + std::to_string(dirFd) + "/" + path.filename().string();
  }
  int result = -1;
  if (target.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    result = call(reinterpret_cast<const sockaddr*>(&address), socklen_t{sizeof address});
  } else {
    errno = ENAMETOOLONG;
  }
  // close() may change errno, so the value left by the call or by the length check is saved and
  // put back.
  if (dirFd >= 0) {
    const int saved = errno;
    close(dirFd);
    errno = saved;
  }
  return result;
}

}  // namespace

std::array<unsigned char, kRequestSize> encodeRequest(const WireRequest& request) {
  std::array<unsigned char, kRequestSize> bytes{};
  put<uint32_t>(&bytes[0], kMagic);
  put<uint32_t>(&bytes[4], request.message.message);
  put<uint64_t>(&bytes[8], request.message.wParam);
  put<int64_t>(&bytes[16], request.message.lParam);
  put<uint32_t>(&bytes[24], request.awaitsReply ? kAwaitsReply : 0);
  put<uint32_t>(&bytes[28], static_cast<uint32_t>(request.message.data.size()));
  return bytes;
}

std::optional<WireRequest> decodeRequest(const std::array<unsigned char, kRequestSize>& bytes,
                                         size_t* dataSize) {
  if (get<uint32_t>(&bytes[0]) != kMagic) return std::nullopt;
  const uint32_t size = get<uint32_t>(&bytes[28]);
  // *dataSize is written only when decoding succeeds; a rejected record leaves it untouched.
  if (size > kMaxCopyDataSize) return std::nullopt;
  *dataSize = size;
  WireRequest request;
  request.message.message = get<uint32_t>(&bytes[4]);
  request.message.wParam = static_cast<WParam>(get<uint64_t>(&bytes[8]));
  request.message.lParam = static_cast<LParam>(get<int64_t>(&bytes[16]));
  // Only bit 0 of the flags word counts; any other bits are ignored.
  request.awaitsReply = (get<uint32_t>(&bytes[24]) & kAwaitsReply) != 0;
  return request;
}

std::array<unsigned char, kReplySize> encodeReply(LResult result) {
  std::array<unsigned char, kReplySize> bytes{};
  put<int64_t>(bytes.data(), result);
  return bytes;
}

LResult decodeReply(const std::array<unsigned char, kReplySize>& bytes) {
  return static_cast<LResult>(get<int64_t>(bytes.data()));
}

int bindUnixSocket(int fd, const std::filesystem::path& path) {
  return withSocketAddress(path, [fd](const sockaddr* a, socklen_t n) { return bind(fd, a, n); });
}

int connectUnixSocket(int fd, const std::filesystem::path& path) {
  return withSocketAddress(path,
                           [fd](const sockaddr* a, socklen_t n) { return connect(fd, a, n); });
}

bool peerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace orin::platform::detail
