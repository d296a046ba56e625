// Titled top-level windows on Unix-domain sockets, and the calls that find
// them and send or post to them from any process of the user.
#include "orin/platform/window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "orin/platform/errors.h"
#include "window_directory.h"
#include "window_handles.h"
#include "window_wire.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

using Clock = std::chrono::steady_clock;

// As many messages as a Windows thread queue holds; beyond that a flooded
// window refuses more instead of growing without end.
constexpr size_t kQueueLimit = 10000;
constexpr int kListenBacklog = 64;
// How long a connected peer may take to deliver its request.
constexpr auto kRequestReadTimeout = std::chrono::seconds(1);
// Connections whose request is still arriving, and senders waiting for a
// result: beyond these, new ones are refused rather than letting idle or
// abandoned peers use up the process's descriptors.
constexpr size_t kMaxIncoming = 128;
constexpr size_t kMaxPendingReplies = 256;
// A post never waits for the handler, only for a place in the receiver's
// accept backlog.
constexpr auto kPostConnectTimeout = std::chrono::seconds(1);

struct PendingMessage {
  WindowMessage message;
  int replyFd = -1;  // the sender's connection when it waits for the result
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// True when the peer of a sender's connection has closed it.
bool senderHungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// A connection whose request is still arriving: its fixed record first, then
// the copy-data block the record announces.
struct Incoming {
  int fd = -1;
  Clock::time_point deadline;
  std::array<unsigned char, detail::kRequestSize> record{};
  size_t have = 0;  // bytes of the record, then of the block
  std::optional<detail::WireRequest> request;
  size_t dataSize = 0;

  enum class Progress { Waiting, Complete, Failed };

  // Reads what has arrived without waiting for more.
  Progress readSome() {
    for (;;) {
      unsigned char* into;
      size_t want;
      if (!request) {
        into = record.data() + have;
        want = record.size() - have;
      } else {
        into = request->message.data.data() + have;
        want = dataSize - have;
      }
      if (want == 0) return Progress::Complete;
      ssize_t n = recv(fd, into, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::Waiting;
      if (n <= 0) return Progress::Failed;
      have += static_cast<size_t>(n);
      if (!request && have == record.size()) {
        request = detail::decodeRequest(record, &dataSize);
        if (!request) return Progress::Failed;
        request->message.data.resize(dataSize);
        have = 0;
      }
    }
  }
};

// The messages a window's handler still has to see, from other processes
// and from in-process posts to the window's handle, in arrival order.
class DispatchQueue : public detail::PostTarget {
 public:
  bool post(const WindowMessage& message) override { return push({message, -1}); }

  bool push(PendingMessage pending) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || messages_.size() >= kQueueLimit) return false;
      if (pending.replyFd >= 0 && replies_ >= kMaxPendingReplies) {
        dropAbandoned();
        if (replies_ >= kMaxPendingReplies) return false;
      }
      if (pending.replyFd >= 0) ++replies_;
      messages_.push_back(std::move(pending));
    }
    ready_.notify_one();
    return true;
  }

  // The next message; nullopt once the queue is closed.
  std::optional<PendingMessage> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !messages_.empty(); });
    if (closed_) return std::nullopt;
    PendingMessage pending = std::move(messages_.front());
    messages_.pop_front();
    if (pending.replyFd >= 0) --replies_;
    return pending;
  }

  // Drops what is still queued; waiting senders see the connection close.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      for (auto& pending : messages_) closeFd(pending.replyFd);
      messages_.clear();
      replies_ = 0;
    }
    ready_.notify_all();
  }

 private:
  // Sends whose sender gave up waiting: nobody reads their result.
  void dropAbandoned() {
    std::erase_if(messages_, [this](PendingMessage& pending) {
      if (pending.replyFd < 0 || !senderHungUp(pending.replyFd)) return false;
      closeFd(pending.replyFd);
      --replies_;
      return true;
    });
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<PendingMessage> messages_;
  size_t replies_ = 0;  // messages whose sender waits for the result
  bool closed_ = false;
};

bool sendAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

struct TopLevelWindow::Impl {
  std::string title;
  std::string className;
  MessageHandler handler;
  MessageHandler ownerThreadHandler;
  fs::path dir;
  std::string name;
  int listenFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>();
  WindowHandle handle = 0;
  std::thread acceptor;
  std::thread dispatcher;
  bool valid = false;

  bool open();
  void acceptLoop();
  void acceptOne(std::vector<Incoming>& incoming);
  void enqueue(Incoming& in);
  void dispatchLoop();
  void shutdown();
};

namespace {

// The window whose handler runs on this thread, so that a handler that sends
// to its own window is answered directly instead of waiting for itself.
struct Dispatching {
  const std::string* name = nullptr;
  const MessageHandler* handler = nullptr;
};
thread_local Dispatching t_dispatching;

// The windows of this process that answer sends from their owner thread
// directly, by entry name.
struct OwnedWindow {
  std::thread::id owner;
  MessageHandler handler;
};

class OwnedWindows {
 public:
  void add(const std::string& name, OwnedWindow window) {
    std::lock_guard lock(mutex_);
    windows_.emplace(name, std::move(window));
  }
  void remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    windows_.erase(name);
  }
  // The direct handler of the window when the calling thread owns it.
  MessageHandler handlerForThisThread(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(name);
    if (it == windows_.end() || it->second.owner != std::this_thread::get_id()) return {};
    return it->second.handler;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, OwnedWindow> windows_;
};

OwnedWindows& ownedWindows() {
  static OwnedWindows* windows = new OwnedWindows;  // never destroyed: sends may come during exit
  return *windows;
}

LResult callHandler(const MessageHandler& handler, const WindowMessage& message) {
  try {
    return handler ? handler(message) : 0;
  } catch (...) {
    // A throwing handler must not take the listener down with it.
    return 0;
  }
}

}  // namespace

bool TopLevelWindow::Impl::open() {
  auto folder = detail::windowsDir();
  if (!folder) return false;
  dir = *folder;
  name = detail::newWindowName();
  const fs::path socketFile = detail::socketPath(dir, name);
  listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int wake[2];
  if (listenFd < 0 || pipe2(wake, O_CLOEXEC) != 0) {
    setLastError(errorFromErrno(errno));
    return false;
  }
  wakeRead = wake[0];
  wakeWrite = wake[1];
  unlink(socketFile.c_str());
  if (detail::bindUnixSocket(listenFd, socketFile) != 0 || chmod(socketFile.c_str(), 0600) != 0 ||
      listen(listenFd, kListenBacklog) != 0) {
    setLastError(errorFromErrno(errno));
    unlink(socketFile.c_str());
    return false;
  }
  handle = detail::registerPostTarget(queue);
  if (ownerThreadHandler)
    ownedWindows().add(name, {std::this_thread::get_id(), ownerThreadHandler});
  dispatcher = std::thread([this] { dispatchLoop(); });
  acceptor = std::thread([this] { acceptLoop(); });
  // Published last: a window that can be found can also be reached.
  return detail::publishTitle(dir, name, title, className);
}

// Serves every connection at once: idle or slow peers only use a place among
// kMaxIncoming until their deadline, and never delay the others.
void TopLevelWindow::Impl::acceptLoop() {
  std::vector<Incoming> incoming;
  for (;;) {
    std::vector<pollfd> fds{{wakeRead, POLLIN, 0}};
    // A full table leaves new peers in the accept backlog.
    fds.push_back({incoming.size() < kMaxIncoming ? listenFd : -1, POLLIN, 0});
    auto wait = Clock::time_point::max();
    for (const Incoming& in : incoming) {
      fds.push_back({in.fd, POLLIN, 0});
      wait = std::min(wait, in.deadline);
    }
    const int timeout = incoming.empty() ? -1 : remainingMs(wait);
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    const auto now = Clock::now();
    std::vector<Incoming> still;
    for (size_t i = 0; i < incoming.size(); ++i) {
      Incoming& in = incoming[i];
      const auto progress = fds[i + 2].revents != 0 ? in.readSome() : Incoming::Progress::Waiting;
      if (progress == Incoming::Progress::Complete)
        enqueue(in);
      else if (progress == Incoming::Progress::Failed || now >= in.deadline)
        close(in.fd);
      else
        still.push_back(std::move(in));
    }
    incoming = std::move(still);
    if (fds[1].revents != 0) acceptOne(incoming);
  }
  for (Incoming& in : incoming) close(in.fd);
}

void TopLevelWindow::Impl::acceptOne(std::vector<Incoming>& incoming) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    // Out of descriptors: give the process a moment instead of spinning.
    if (errno == EMFILE || errno == ENFILE)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return;
  }
  if (!detail::peerIsSameUser(fd)) {
    close(fd);
    return;
  }
  Incoming in;
  in.fd = fd;
  in.deadline = Clock::now() + kRequestReadTimeout;
  incoming.push_back(std::move(in));
}

void TopLevelWindow::Impl::enqueue(Incoming& in) {
  PendingMessage pending{std::move(in.request->message), -1};
  if (in.request->awaitsReply) {
    // The result is a few bytes: written in one blocking send.
    fcntl(in.fd, F_SETFL, fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);
    pending.replyFd = in.fd;
  } else {
    close(in.fd);
  }
  if (!queue->push(std::move(pending))) closeFd(pending.replyFd);
}

void TopLevelWindow::Impl::dispatchLoop() {
  t_dispatching = {&name, &handler};
  while (auto pending = queue->next()) {
    // A sender that stopped waiting does not get its message handled late.
    if (pending->replyFd >= 0 && senderHungUp(pending->replyFd)) {
      closeFd(pending->replyFd);
      continue;
    }
    const LResult result = callHandler(handler, pending->message);
    if (pending->replyFd >= 0) {
      const auto reply = detail::encodeReply(result);
      sendAll(pending->replyFd, reply.data(), reply.size());
      closeFd(pending->replyFd);
    }
  }
  t_dispatching = {};
}

void TopLevelWindow::Impl::shutdown() {
  if (!name.empty()) detail::removeWindowFiles(dir, name);
  if (handle != 0) detail::unregisterPostTarget(handle);
  if (ownerThreadHandler) ownedWindows().remove(name);
  queue->close();
  if (wakeWrite >= 0) {
    const char stop = 1;
    ssize_t ignored = write(wakeWrite, &stop, 1);
    (void)ignored;
  }
  if (acceptor.joinable()) acceptor.join();
  if (dispatcher.joinable()) dispatcher.join();
  closeFd(listenFd);
  closeFd(wakeRead);
  closeFd(wakeWrite);
}

TopLevelWindow::TopLevelWindow(std::string title, MessageHandler handler,
                               MessageHandler ownerThreadHandler, std::string className)
    : impl_(std::make_unique<Impl>()) {
  impl_->title = std::move(title);
  impl_->className = std::move(className);
  impl_->handler = std::move(handler);
  impl_->ownerThreadHandler = std::move(ownerThreadHandler);
  impl_->valid = impl_->open();
  if (!impl_->valid) impl_->shutdown();
}

TopLevelWindow::~TopLevelWindow() { impl_->shutdown(); }

bool TopLevelWindow::valid() const { return impl_->valid; }
const std::string& TopLevelWindow::title() const { return impl_->title; }
WindowHandle TopLevelWindow::handle() const { return impl_->valid ? impl_->handle : 0; }

namespace {

// The live windows with the title, of the class unless className is null.
std::vector<detail::WindowEntry> windowsTitled(const fs::path& dir, const std::string& title,
                                               const std::string* className = nullptr) {
  std::vector<detail::WindowEntry> matches;
  for (auto& window : detail::liveWindows(dir))
    if (detail::sameTitle(window.title, title) &&
        (!className || detail::sameTitle(window.className, *className)))
      matches.push_back(std::move(window));
  return matches;
}

// Connects to a window's socket; -1 with errno set on failure. A full accept
// backlog is waited out until the deadline (then errno is ETIMEDOUT).
int connectWindow(const fs::path& socketFile, Clock::time_point deadline) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  while (detail::connectUnixSocket(fd, socketFile) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    close(fd);
    errno = err == EAGAIN ? ETIMEDOUT : err;
    return -1;
  }
  if (!detail::peerIsSameUser(fd)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// Waits for the handler's result; false with the last error set on time-out
// or when the window closed without answering.
bool readReply(int fd, Clock::time_point deadline, LResult* result) {
  std::array<unsigned char, detail::kReplySize> bytes{};
  size_t have = 0;
  while (have < bytes.size()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      setLastError(kErrorTimeout);
      return false;
    }
    ssize_t n = recv(fd, bytes.data() + have, bytes.size() - have, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      setLastError(kErrorInvalidWindowHandle);
      return false;
    }
    have += static_cast<size_t>(n);
  }
  if (result) *result = detail::decodeReply(bytes);
  return true;
}

// Delivers one message to the newest live window with the title. A window
// that closed since the folder was read is passed over for the next one.
bool deliver(const std::string& title, const detail::WireRequest& request, LResult* result,
             Clock::time_point deadline, const std::string* className = nullptr) {
  auto dir = detail::windowsDir();
  if (!dir) return false;
  for (const auto& window : windowsTitled(*dir, title, className)) {
    if (request.awaitsReply && window.pid == getpid()) {
      MessageHandler direct = ownedWindows().handlerForThisThread(window.name);
      if (!direct && t_dispatching.name && window.name == *t_dispatching.name)
        direct = *t_dispatching.handler;
      if (direct) {
        const LResult answer = callHandler(direct, request.message);
        if (result) *result = answer;
        return true;
      }
    }
    int fd = connectWindow(detail::socketPath(*dir, window.name), deadline);
    if (fd < 0) {
      if (errno == ECONNREFUSED || errno == ENOENT) continue;
      setLastError(errno == ETIMEDOUT ? kErrorTimeout : errorFromErrno(errno));
      return false;
    }
    const auto bytes = detail::encodeRequest(request);
    const auto& data = request.message.data;
    bool delivered = sendAll(fd, bytes.data(), bytes.size()) &&
                     (data.empty() || sendAll(fd, data.data(), data.size()));
    if (!delivered) setLastError(kErrorInvalidWindowHandle);
    if (delivered && request.awaitsReply) delivered = readReply(fd, deadline, result);
    close(fd);
    return delivered;
  }
  setLastError(kErrorInvalidWindowHandle);
  return false;
}

}  // namespace

bool findWindow(const std::string& title) {
  auto dir = detail::windowsDir();
  return dir && !windowsTitled(*dir, title).empty();
}

bool findWindow(const std::string& className, const std::string& title) {
  auto dir = detail::windowsDir();
  return dir && !windowsTitled(*dir, title, &className).empty();
}

bool sendCopyData(const std::string& className, const std::string& title, uintptr_t tag,
                  const void* data, size_t size, LResult* result,
                  std::chrono::milliseconds timeout) {
  if (size > kMaxCopyDataSize || (size > 0 && !data)) {
    setLastError(kErrorInvalidParameter);
    return false;
  }
  detail::WireRequest request{{kWmCopyData, 0, static_cast<LParam>(tag), {}}, true};
  const auto* bytes = static_cast<const unsigned char*>(data);
  request.message.data.assign(bytes, bytes + size);
  return deliver(title, request, result, Clock::now() + timeout, &className);
}

bool sendMessage(const std::string& title, uint32_t message, WParam wParam, LParam lParam,
                 LResult* result, std::chrono::milliseconds timeout) {
  return deliver(title, {{message, wParam, lParam, {}}, true}, result, Clock::now() + timeout);
}

bool postMessage(const std::string& title, uint32_t message, WParam wParam, LParam lParam) {
  return deliver(title, {{message, wParam, lParam, {}}, false}, nullptr,
                 Clock::now() + kPostConnectTimeout);
}

std::vector<WindowInfo> enumWindows() {
  std::vector<WindowInfo> windows;
  auto dir = detail::windowsDir();
  if (!dir) return windows;
  for (auto& window : detail::liveWindows(*dir))
    windows.push_back(WindowInfo{std::move(window.title), window.pid, std::move(window.className)});
  return windows;
}

}  // namespace orin::platform
