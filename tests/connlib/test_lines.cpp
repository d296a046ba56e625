/*
 * Test doubles for the connection tests. PhoneProcess starts the virtual phone and takes its COM
 * name from the first line it prints. RecordingLine opens a pseudo-terminal, claims a COM name for
 * it and runs a thread that logs and answers commands. LauncherWindow runs a message listener
 * under the launcher's title and reads back what reached it. Each exposes ready(), which tests
 * check before use.
 */
#include "test_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "orin/platform/window.h"
#include "test_home.h"

namespace orin::test {

namespace {

std::vector<std::string> phoneArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{program("orin-virtual-phone")};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

PhoneProcess::PhoneProcess(const std::vector<std::string>& args) : process_(phoneArgv(args)) {
  // Ready line: "COMn DEVICE-PATH DESCRIPTION".
  if (std::optional<std::string> line = process_.readLine()) {
    std::istringstream words(*line);
    words >> portName_;
    // A first word that does not start with COM, or no line at all, leaves portName_ empty, so
    // ready() reports false.
    if (portName_.rfind("COM", 0) != 0) portName_.clear();
  }
}

// Skips the three letters of COM, so COM3 gives 3. On a phone that is not ready, the empty name
// makes substr throw.
int PhoneProcess::portNumber() const { return std::stoi(portName_.substr(3)); }

RecordingLine::RecordingLine(std::string answer, int firstComNumber) : answer_(std::move(answer)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // On any failure claim_ stays null, so ready() is false and no thread is started.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  platform::ErrorCode error = 0;
  claim_ = platform::ComNameClaim::claim(ptsname(master_), error, firstComNumber);
  if (claim_) thread_ = std::thread([this] { serve(); });
}

RecordingLine::~RecordingLine() {
  stop_ = true;
  // The thread is joined before the claim and the descriptor are released, so serve never uses a
  // closed master.
  if (thread_.joinable()) thread_.join();
  claim_.reset();
  if (master_ >= 0) close(master_);
}

std::vector<std::string> RecordingLine::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void RecordingLine::serve() {
  std::string pending;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    // The 20 ms timeout bounds how long a stop request waits to be noticed.
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
      // No far end open yet (or it closed): the master reports a hang-up.
      if (p.revents & POLLHUP) usleep(10000);
      continue;
    }
    char buffer[512];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i)
      if (buffer[i] != '\0') pending += buffer[i];
    // Each '\r' closes one command, which is kept with its '\r' and gets one copy of the answer.
    // For example, AT\rATZ\r read at once records two commands and writes the answer twice. Text
    // after the last '\r' waits for the next read.
    for (size_t end = pending.find('\r'); end != std::string::npos; end = pending.find('\r')) {
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(pending.substr(0, end + 1));
      }
      pending.erase(0, end + 1);
      if (write(master_, answer_.data(), answer_.size()) < 0) break;
    }
  }
}

constexpr const char* kLauncherTitle = "Orin PC Suite";
// A message no part of the suite uses, sent to mark the end of a batch.
constexpr uint32_t kMarker = 0x7FF0;

LauncherWindow::LauncherWindow() : process_({program("orin-winmsg"), "listen", kLauncherTitle}) {
  // Waits up to 500 tries of 10 ms for the listener's window to appear.
  for (int i = 0; i < 500 && !ready_; ++i) {
    ready_ = platform::findWindow(kLauncherTitle);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<uint32_t> LauncherWindow::takeMessages() {
  // SendMessage waits for the window's handler, which prints each message
  // before it answers: once the marker is printed, everything before it is.
  std::vector<uint32_t> messages;
  // A failed send yields the single value 0xFFFFFFFF in place of the messages.
  if (!platform::sendMessage(kLauncherTitle, kMarker, 0, 0)) return {0xFFFFFFFF};
  while (std::optional<std::string> line = process_.readLine()) {
    uint32_t message = static_cast<uint32_t>(std::stoul(*line));
    if (message == kMarker) break;
    messages.push_back(message);
  }
  return messages;
}

}  // namespace orin::test
