// orin-phone against a standard OBEX FTP server that has no capability
// object: obexftpd on a local TCP port, bridged to a pseudo-terminal that
// carries a COM name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "orin/platform/com_name_claim.h"
#include "pty_port.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using orin::phone::PtyPort;

// Copies bytes both ways between the phone side of a pseudo-terminal and a
// TCP connection to the server.
class Bridge {
 public:
  Bridge(int a, int b) : a_(a), b_(b), thread_([this] { run(); }) {}
  ~Bridge() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_) {
      pollfd fds[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      if ((fds[0].revents & POLLIN) && !copy(a_, b_)) return;
      if ((fds[1].revents & POLLIN) && !copy(b_, a_)) return;
    }
  }
  static bool copy(int from, int to) {
    char buffer[4096];
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    for (ssize_t done = 0; done < n;) {
      ssize_t put = write(to, buffer + done, static_cast<size_t>(n - done));
      if (put < 0 && errno != EAGAIN) return false;
      if (put <= 0)
        poll(nullptr, 0, 1);
      else
        done += put;
    }
    return true;
  }

  int a_, b_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// obexftpd serves OBEX over TCP on this port only, whatever it is told.
constexpr uint16_t kObexTcpPort = 650;

// A TCP connection to the local server, tried until it listens.
int connectLocal(uint16_t port) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// Test runs on one machine take turns with the one port.
class PortTurn {
 public:
  PortTurn() : fd_(open("/tmp/orin-obexftpd-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~PortTurn() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

class StandardServerTest : public orin::test::HomeTest {};

TEST_F(StandardServerTest, OrinPhoneStartsWithoutACapabilityObject) {
  if (orin::test::runProgram({"/bin/sh", "-c", "command -v obexftpd"}) != 0)
    GTEST_SKIP() << "obexftpd missing";
  std::string error;
  auto pcSide = PtyPort::open(error);
  ASSERT_TRUE(pcSide) << error;
  orin::platform::ErrorCode code = 0;
  auto name = orin::platform::ComNameClaim::claim(pcSide->devicePath(), code);
  ASSERT_TRUE(name) << code;

  fs::path served = home().path() / "served";
  fs::create_directories(served / "Sounds");
  std::ofstream(served / "Sounds" / "song.mp3") << "song";
  PortTurn turn;
  orin::test::ChildProcess server(
      {"/usr/bin/obexftpd", "-c", served.string(), "-n", std::to_string(kObexTcpPort)});
  int serverSide = connectLocal(kObexTcpPort);
  ASSERT_GE(serverSide, 0) << "obexftpd does not listen";
  Bridge bridge(serverSide, pcSide->masterFd());

  // The session starts from the root listing; the server refuses the
  // folder changes and tells no memory sizes, so the sizes stay unknown.
  std::string output;
  int exitCode = orin::test::runProgram(
      {orin::test::program("orin-phone"), "--port", name->name(), "space"}, &output);
  EXPECT_NE(exitCode, 3) << output;  // 3: no phone answers
  EXPECT_NE(output.find("internal   total 0 bytes"), std::string::npos) << output;
  close(serverSide);
}

}  // namespace
