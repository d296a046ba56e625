#pragma once
// Serial lines for the connection tests: the virtual phone as a child
// process, and a recording line that shows what a program wrote to it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "orin/platform/com_name_claim.h"

namespace orin::test {

// orin-virtual-phone with the given arguments, plugged in and ready.
class PhoneProcess {
 public:
  explicit PhoneProcess(const std::vector<std::string>& args = {});
  bool ready() const { return !portName_.empty(); }
  const std::string& portName() const { return portName_; }  // "COM3"
  int portNumber() const;

 private:
  ChildProcess process_;
  std::string portName_;
};

// A pseudo-terminal under a COM name whose far end records every command
// written to it (the bytes up to each '\r', zero bytes dropped) and answers
// each with the same text.
class RecordingLine {
 public:
  RecordingLine(std::string answer, int firstComNumber);
  ~RecordingLine();
  bool ready() const { return claim_ != nullptr; }
  const std::string& portName() const { return claim_->name(); }
  std::vector<std::string> commands() const;

 private:
  void serve();

  std::string answer_;
  int master_ = -1;
  std::unique_ptr<platform::ComNameClaim> claim_;
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orin::test

namespace orin::test {

// A stand-in launcher: `orin-winmsg listen "Orin PC Suite"` as a child
// process, printing every message that reaches the window.
class LauncherWindow {
 public:
  LauncherWindow();
  bool ready() const { return ready_; }
  // The messages that have arrived since the last call, in order.
  std::vector<uint32_t> takeMessages();

 private:
  ChildProcess process_;
  bool ready_ = false;
};

}  // namespace orin::test
