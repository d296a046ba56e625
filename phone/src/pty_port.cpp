/*
 * Opens a pseudo-terminal pair and sets both ends raw at 115200 baud. The slave is kept open so
 * the device path stays usable. The phone reads and writes the master without blocking. An inotify
 * watch on the slave path counts the PC's opens and closes and reports them as line changes. open
 * must succeed before any other call, and the destructor closes the watch, the slave and the
 * master.
 */
#include "pty_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orin::phone {

namespace {

bool makeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  // CLOCAL makes the line ignore modem-control signals and CREAD lets it receive.
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

std::string failure(const char* what) { return std::string(what) + ": " + strerror(errno); }

}  // namespace

std::unique_ptr<PtyPort> PtyPort::open(std::string& error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) {
    error = failure("posix_openpt");
    return nullptr;
  }
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = failure("pseudo-terminal set-up");
    ::close(master);
    return nullptr;
  }
  // Both ends are made raw, so no echo or line editing alters bytes in either direction.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0 || !makeRaw(slave) || !makeRaw(master)) {
    error = failure(name);
    if (slave >= 0) ::close(slave);
    ::close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyPort>(new PtyPort(master, slave, name));
}

PtyPort::PtyPort(int master, int slave, std::string path)
    : master_(master), slave_(slave), path_(std::move(path)) {
  // Opens of the device node by anyone, the phone's own slave descriptor
  // being open already.
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without a watch, watch_ stays -1 and takeLineChange always reports None.
  if (watch_ >= 0 &&
      inotify_add_watch(watch_, path_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    ::close(watch_);
    watch_ = -1;
  }
}

PtyPort::~PtyPort() {
  if (watch_ >= 0) ::close(watch_);
  ::close(slave_);
  ::close(master_);
}

bool PtyPort::holdExclusively() { return flock(slave_, LOCK_EX | LOCK_NB) == 0; }

ssize_t PtyPort::read(char* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::read(master_, buffer, size);
  } while (n < 0 && errno == EINTR);
  // EAGAIN, meaning nothing is there now, maps to 0 and end of file maps to -1, so 0 never means a
  // closed line.
  if (n < 0 && errno == EAGAIN) return 0;
  return n == 0 ? -1 : n;
}

ssize_t PtyPort::write(const char* data, size_t size) {
  ssize_t n;
  do {
    n = ::write(master_, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return 0;
  return n;
}

PtyPort::LineChange PtyPort::takeLineChange() {
  if (watch_ < 0) return LineChange::None;
  LineChange change = LineChange::None;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  // This loop drains every pending event. Opened outranks Closed, so a close and a reopen in one
  // batch, in either order, report Opened.
  while ((n = ::read(watch_, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->mask & IN_OPEN) {
        if (pcOpens_++ == 0) change = LineChange::Opened;
      } else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
        // Identical events may have been merged: never below none.
        pcOpens_ = pcOpens_ > 0 ? pcOpens_ - 1 : 0;
        if (pcOpens_ == 0 && change == LineChange::None) change = LineChange::Closed;
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  return change;
}

// FIONREAD on the slave counts the bytes still waiting for the PC to read. A failed ioctl counts
// as 0.
int PtyPort::unreadByPc() const {
  int count = 0;
  return ioctl(slave_, FIONREAD, &count) == 0 ? count : 0;
}

}  // namespace orin::phone
