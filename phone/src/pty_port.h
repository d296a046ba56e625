#pragma once
// One phone port as a pseudo-terminal: the phone works the master side, the
// PC opens the slave device path like any serial port.
//
// The phone keeps one descriptor of the slave side open itself (without
// locking it), so that the master never reads EIO or polls POLLHUP between
// the PC's opens and closes, and the port can be opened again and again.
#include <sys/types.h>

#include <memory>
#include <string>

namespace orin::phone {

class PtyPort {
 public:
  // nullptr with `error` set when no pseudo-terminal can be had.
  static std::unique_ptr<PtyPort> open(std::string& error);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int masterFd() const { return master_; }
  const std::string& devicePath() const { return path_; }

  // Takes the same exclusive lock that the PC's serial module takes, so that
  // every other open of the port is refused.
  bool holdExclusively();

  // Non-blocking: bytes moved, 0 when the line cannot take or give any now,
  // -1 on error.
  ssize_t read(char* buffer, size_t size);
  ssize_t write(const char* data, size_t size);
  // Bytes the phone wrote that the PC has not read yet.
  int unreadByPc() const;

  // Readable when the PC opens or closes the port; -1 when opens cannot be
  // watched.
  int lineWatchFd() const { return watch_; }
  // What the open and close events that arrived say, as a USB or Bluetooth
  // line drops and rises: the PC closed its last descriptor (Closed), or
  // opened the port while it held none (Opened, also when it closed the
  // port just before).
  enum class LineChange { None, Closed, Opened };
  LineChange takeLineChange();

 private:
  PtyPort(int master, int slave, std::string path);
  int master_ = -1;
  int slave_ = -1;
  int watch_ = -1;
  int pcOpens_ = 0;
  std::string path_;
};

}  // namespace orin::phone
