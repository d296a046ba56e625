#pragma once
// What travels on a window socket, and the socket calls around it.
//
// A request is one fixed record: magic, message, wParam, lParam, whether
// the sender waits for the answer and the size of the copy-data block that
// follows the record (0 for ordinary messages); the answer is the handler's
// 64-bit result. Both ends run on the same machine, so numbers go in host order.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "orin/platform/window.h"

namespace orin::platform::detail {

inline constexpr size_t kRequestSize = 32;
inline constexpr size_t kReplySize = 8;

struct WireRequest {
  WindowMessage message;  // message.data travels after the record
  bool awaitsReply = false;
};

// The record; its data size field is message.data.size().
std::array<unsigned char, kRequestSize> encodeRequest(const WireRequest& request);
// nullopt when the bytes are not a request of ours or announce a block
// larger than kMaxCopyDataSize. The block itself is not read: *dataSize
// tells how many bytes follow.
std::optional<WireRequest> decodeRequest(const std::array<unsigned char, kRequestSize>& bytes,
                                         size_t* dataSize);

std::array<unsigned char, kReplySize> encodeReply(LResult result);
LResult decodeReply(const std::array<unsigned char, kReplySize>& bytes);

// bind()/connect() on a Unix-domain socket file. sun_path holds only 108
// bytes; a longer path is reached through /proc/self/fd of its folder.
// 0, or -1 with errno set.
int bindUnixSocket(int fd, const std::filesystem::path& path);
int connectUnixSocket(int fd, const std::filesystem::path& path);

// True when the process at the other end of a connected socket runs as
// this user (SO_PEERCRED).
bool peerIsSameUser(int fd);

}  // namespace orin::platform::detail
