#pragma once
// Window messages between processes, and the in-process post queue.
//
// A titled top-level window listens on a Unix-domain socket in
// runtimeDir()/windows (folder 0700, socket 0600, peers checked with
// SO_PEERCRED: only processes of the same user connect). FindWindow finds a
// live socket by title (compared without regard to case, as on Windows);
// SendMessage sends one request and waits for the handler's result, with a
// time-out so a hung receiver never hangs the sender.
//
// Every window also has an in-process handle (WindowHandle). postMessage()
// on a handle of this process puts the message in that window's queue; the
// owner drains it on its own thread (the Qt bridge in common/ installs a
// wake-up callback that schedules the drain on the GUI thread).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orin::platform {

using WindowHandle = uintptr_t;  // 0 = no window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

struct WindowMessage {
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  // The bytes of a copy-data message (WM_COPYDATA); empty for all others.
  std::vector<unsigned char> data;
};

// WM_COPYDATA: a block of bytes for the receiver. Here wParam is 0 (no
// sender window), lParam carries the block's tag (COPYDATASTRUCT.dwData) and
// WindowMessage::data the block itself (cbData, lpData).
inline constexpr uint32_t kWmCopyData = 74;
// The largest block a copy-data message carries.
inline constexpr size_t kMaxCopyDataSize = 64 * 1024;

// Called for every message that arrives from another process, on the
// window's listener thread; its result goes back to the sender.
using MessageHandler = std::function<LResult(const WindowMessage&)>;

class TopLevelWindow {
 public:
  // Registers the window under its title. valid() is false when the socket
  // could not be set up (the reason is in the last error).
  //
  // A send from the thread that creates the window (for example the GUI
  // thread calling a library that notifies this very window) cannot wait for
  // a handler that needs that thread. When ownerThreadHandler is given, such
  // a send calls it directly on the calling thread, as Windows calls the
  // window procedure of a window the calling thread owns; without it the
  // send goes through the listener like any other.
  //
  // className is the window's class name (RegisterClass); windows without
  // one are found by title alone.
  TopLevelWindow(std::string title, MessageHandler handler, MessageHandler ownerThreadHandler = {},
                 std::string className = {});
  ~TopLevelWindow();
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  bool valid() const;
  const std::string& title() const;
  WindowHandle handle() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct WindowInfo {
  std::string title;
  pid_t pid = 0;
  std::string className;
};

// FindWindow(nullptr, title): true when a live window has this title.
bool findWindow(const std::string& title);
// FindWindow(className, title): true when a live window of this class has
// this title. Class names, like titles, compare without regard to case.
bool findWindow(const std::string& className, const std::string& title);

// SendMessage to the window titled so. False when no window has the title,
// the connection failed or the time-out passed (the last error tells which);
// on success *result holds the receiver's answer.
bool sendMessage(const std::string& title, uint32_t message, WParam wParam, LParam lParam,
                 LResult* result = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// SendMessage(WM_COPYDATA) to the window of this class and title: the block
// of `size` bytes (at most kMaxCopyDataSize) with its tag. False as for
// sendMessage, or with kErrorInvalidParameter for a block that is too big.
bool sendCopyData(const std::string& className, const std::string& title, uintptr_t tag,
                  const void* data, size_t size, LResult* result = nullptr,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// PostMessage to the window titled so: delivered without waiting for the
// handler. False when no window has the title.
bool postMessage(const std::string& title, uint32_t message, WParam wParam, LParam lParam);

// EnumWindows: the live titled top-level windows with their owning process.
std::vector<WindowInfo> enumWindows();

// --- in-process handles ---------------------------------------------------

// A message queue with a handle, for a window of this process that receives
// posts (for example from a library's worker thread).
class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  WindowHandle handle() const { return handle_; }

  // Called (on the posting thread) after each post; the owner uses it to
  // schedule drain() on its own thread.
  void setWakeup(std::function<void()> wakeup);
  // Takes every queued message in posting order.
  std::vector<WindowMessage> drain();
  // Waits until a message is queued or the time-out passes; then drains.
  std::vector<WindowMessage> wait(std::chrono::milliseconds timeout);

 private:
  WindowHandle handle_;
};

// PostMessage(hwnd, ...) for a handle of this process. False when the
// handle is not (or no longer) a live window.
bool postMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

}  // namespace orin::platform
