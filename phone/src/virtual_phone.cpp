#include "virtual_phone.h"

#include <cstdio>

namespace orin::phone {

namespace {

constexpr std::chrono::milliseconds kFloodInterval(10);
constexpr size_t kFloodChunk = 128;
// A phone pulled out mid-answer has put its last bytes on the wire: the port
// closes once the PC has read them (closing flushes what is unread), or
// after this long.
constexpr std::chrono::milliseconds kDrainCheck(10);
constexpr int kDrainChecks = 200;
constexpr std::chrono::milliseconds kQuietTick(250);
// Numbers below are left to built-in ports.
constexpr int kFirstComNumber = 3;

// Line noise without letters, so it never reads as a result code.
std::string garbage() {
  static const char kNoise[] = "~#%&*@$^\x7f\xfe\x81|";
  std::string bytes;
  for (size_t i = 0; i < kFloodChunk; ++i) bytes += kNoise[i % (sizeof kNoise - 1)];
  return bytes;
}

}  // namespace

// One plugged-in port: its line, its name, its service and what is still to
// be written.
class VirtualPhone::Port {
 public:
  Port(VirtualPhone& phone, std::unique_ptr<PtyPort> pty,
       std::unique_ptr<platform::ComNameClaim> name, PortSpec spec)
      : phone_(phone), pty_(std::move(pty)), name_(std::move(name)), spec_(std::move(spec)) {
    phone_.loop_.watch(pty_->masterFd(), POLLIN, [this](short revents) { onEvents(revents); });
    if (pty_->lineWatchFd() >= 0)
      phone_.loop_.watch(pty_->lineWatchFd(), POLLIN, [this](short) { onEvents(POLLIN); });
    lastInput_ = EventLoop::Clock::now();
    tickQuiet();
  }

  ~Port() {
    phone_.loop_.unwatch(pty_->masterFd());
    if (pty_->lineWatchFd() >= 0) phone_.loop_.unwatch(pty_->lineWatchFd());
    if (delayTimer_) phone_.loop_.cancelTimer(*delayTimer_);
    phone_.loop_.cancelTimer(quietTimer_);
  }

  std::string readyLine() const {
    return name_->name() + " " + pty_->devicePath() + " " + spec_.description;
  }

  // Queues bytes of the phone's own making (not an answer to the PC).
  void emit(std::string bytes) {
    if (output_.empty()) {
      output_.send(std::move(bytes));
      pump();
    }
  }

 private:
  void onEvents(short revents) {
    // What the PC wrote before closing the port belongs to the old line,
    // what it writes after opening it to the new one.
    PtyPort::LineChange change = pty_->takeLineChange();
    if (change == PtyPort::LineChange::Closed)
      while (readInput()) {
      }
    if (change != PtyPort::LineChange::None && !hungUp_) spec_.service->onLineDropped();
    if (revents & POLLIN) readInput();
    if (revents & POLLOUT) pump();
    if (revents & (POLLERR | POLLNVAL)) stopWatching("line error");
  }

  // False when there was nothing to read.
  bool readInput() {
    char buffer[4096];
    ssize_t n = pty_->read(buffer, sizeof buffer);
    if (n < 0) {
      stopWatching("read failed");
      return false;
    }
    if (n == 0 || hungUp_) return false;
    lastInput_ = EventLoop::Clock::now();
    spec_.service->onBytes(std::string_view(buffer, static_cast<size_t>(n)), output_);
    pump();
    return true;
  }

  // Writes queued chunks as far as their delays and the line allow.
  void pump() {
    while (!output_.empty() && !delayTimer_ && !hungUp_) {
      OutputChunk& chunk = output_.front();
      if (chunk.delay.count() > 0) {
        delayTimer_ = phone_.loop_.addTimer(chunk.delay, [this] {
          delayTimer_.reset();
          output_.front().delay = std::chrono::milliseconds(0);
          pump();
        });
        return;
      }
      if (chunk.hangUp) {
        hungUp_ = true;
        vanishWhenDrained(kDrainChecks);
        return;
      }
      ssize_t n = pty_->write(chunk.bytes.data(), chunk.bytes.size());
      if (n < 0) {
        stopWatching("write failed");
        return;
      }
      chunk.bytes.erase(0, static_cast<size_t>(n));
      if (!chunk.bytes.empty()) {
        phone_.loop_.setEvents(pty_->masterFd(), POLLIN | POLLOUT);
        return;
      }
      output_.pop();
    }
    phone_.loop_.setEvents(pty_->masterFd(), POLLIN);
  }

  void vanishWhenDrained(int checksLeft) {
    // The first check waits too: the kernel moves written bytes to the PC's
    // side a moment after the write.
    delayTimer_ = phone_.loop_.addTimer(kDrainCheck, [this, checksLeft] {
      delayTimer_.reset();
      if (pty_->unreadByPc() > 0 && checksLeft > 1)
        vanishWhenDrained(checksLeft - 1);
      else
        phone_.vanish();
    });
  }

  void tickQuiet() {
    quietTimer_ = phone_.loop_.addTimer(kQuietTick, [this] {
      if (!hungUp_) {
        spec_.service->onQuiet(std::chrono::duration_cast<std::chrono::milliseconds>(
            EventLoop::Clock::now() - lastInput_));
        pump();
      }
      tickQuiet();
    });
  }

  void stopWatching(const char* why) {
    fprintf(stderr, "orin-virtual-phone: %s: %s\n", pty_->devicePath().c_str(), why);
    phone_.loop_.unwatch(pty_->masterFd());
  }

  VirtualPhone& phone_;
  std::unique_ptr<PtyPort> pty_;
  std::unique_ptr<platform::ComNameClaim> name_;
  PortSpec spec_;
  PortOutput output_;
  std::optional<EventLoop::TimerId> delayTimer_;
  EventLoop::TimerId quietTimer_ = 0;
  EventLoop::Clock::time_point lastInput_;
  bool hungUp_ = false;
};

VirtualPhone::VirtualPhone(EventLoop& loop, Faults faults, std::string serialNumber)
    : loop_(loop), faults_(std::move(faults)), serialNumber_(std::move(serialNumber)) {}

VirtualPhone::~VirtualPhone() { unplug(); }

bool VirtualPhone::plugIn(std::vector<PortSpec> specs, std::string& error) {
  for (PortSpec& spec : specs) {
    if (!plugIn(std::move(spec), error)) {
      unplug();
      return false;
    }
  }
  if (faults_.flood) startFlood();
  return true;
}

bool VirtualPhone::plugIn(PortSpec spec, std::string& error) {
  auto pty = PtyPort::open(error);
  if (!pty) return false;
  if (faults_.busy && !pty->holdExclusively()) {
    error = "cannot lock " + pty->devicePath();
    return false;
  }
  platform::ErrorCode code = platform::kErrorSuccess;
  const std::string identity = "VIRTUAL\\" + spec.description + "\\" + serialNumber_;
  auto name = platform::ComNameClaim::claim(pty->devicePath(), code, kFirstComNumber, identity);
  if (!name) {
    error = "no COM name for " + pty->devicePath() + " (error " + std::to_string(code) + ")";
    return false;
  }
  ports_.push_back(std::make_unique<Port>(*this, std::move(pty), std::move(name), std::move(spec)));
  return true;
}

void VirtualPhone::unplug() { ports_.clear(); }

std::vector<std::string> VirtualPhone::readyLines() const {
  std::vector<std::string> lines;
  for (const auto& port : ports_) lines.push_back(port->readyLine());
  return lines;
}

void VirtualPhone::startFlood() {
  loop_.addTimer(kFloodInterval, [this] {
    if (ports_.empty()) return;
    for (auto& port : ports_) port->emit(garbage());
    startFlood();
  });
}

void VirtualPhone::vanish() {
  // The port that asks is still on the call stack: pull the phone out once
  // it has returned.
  loop_.addTimer(std::chrono::milliseconds(0), [this] { unplug(); });
}

}  // namespace orin::phone
