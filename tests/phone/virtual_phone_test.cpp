// orin-virtual-phone as a real child process, reached through the serial
// module by the COM name it publishes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <sstream>

#include "child_process.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "test_home.h"

namespace orin::phone {
namespace {

using namespace std::chrono_literals;
using platform::ErrorCode;
using platform::SerialPort;
using test::ChildProcess;

struct ReadyPort {
  std::string comName;
  std::string device;
  std::string description;
};

class VirtualPhoneTest : public test::HomeTest {
 protected:
  // Starts a phone and reads its first ready line.
  ReadyPort start(std::unique_ptr<ChildProcess>& phone, std::vector<std::string> args = {}) {
    args.insert(args.begin(), test::program("orin-virtual-phone"));
    phone = std::make_unique<ChildProcess>(args);
    auto line = phone->readLine();
    EXPECT_TRUE(line) << "the phone did not report ready";
    ReadyPort port;
    std::istringstream in(line.value_or(""));
    in >> port.comName >> port.device;
    std::getline(in >> std::ws, port.description);
    return port;
  }

  static std::optional<std::string> serialComm(const std::string& device) {
    return platform::registry::readString(platform::Hive::LocalMachine, platform::kSerialCommKey,
                                          device);
  }

  static std::unique_ptr<SerialPort> openPort(const std::string& name) {
    ErrorCode error = 0;
    auto port = SerialPort::open(name, error);
    EXPECT_TRUE(port) << name << " error " << error;
    if (port) {
      EXPECT_TRUE(port->configure(115200));
      EXPECT_TRUE(port->purge());
    }
    return port;
  }

  static bool endsWithFinalResult(const std::string& answer) {
    if (!answer.ends_with("\r\n")) return false;
    auto lineStart = answer.rfind("\r\n", answer.size() - 3);
    std::string last = answer.substr(lineStart == std::string::npos ? 0 : lineStart + 2);
    return last == "OK\r\n" || last.find("ERROR") != std::string::npos;
  }

  // Writes the command as the suite does (with its terminating zero) and
  // reads until a final result or until the line goes.
  static std::string converse(SerialPort& port, const std::string& command) {
    EXPECT_EQ(port.write(command.c_str(), command.size() + 1),
              static_cast<ssize_t>(command.size() + 1));
    std::string answer;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!endsWithFinalResult(answer) && std::chrono::steady_clock::now() < giveUp) {
      if (!port.waitReadable(100ms)) {
        if (port.bytesWaiting() < 0) break;  // the line is gone
        continue;
      }
      char buffer[256];
      ssize_t n = port.read(buffer, sizeof buffer);
      if (n < 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
  }
};

TEST_F(VirtualPhoneTest, AnswersModelAndImeiOnItsComNameAgainAndAgain) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--model", "TAVO QM201", "--imei", "351234567890123"});
  EXPECT_EQ(ready.comName, "COM3");
  EXPECT_EQ(serialComm(ready.device), ready.comName);
  for (const std::string& name : {ready.comName, "\\\\.\\" + ready.comName}) {
    auto port = openPort(name);
    ASSERT_TRUE(port);
    EXPECT_EQ(converse(*port, "AT+GMM\r"), "AT+GMM\r\r\nTAVO QM201\r\n\r\nOK\r\n");
    EXPECT_EQ(converse(*port, "AT+CGSN\r"), "AT+CGSN\r\r\n351234567890123\r\n\r\nOK\r\n");
  }
}

TEST_F(VirtualPhoneTest, SecondOpenOfTheLineIsRefusedWhileTheFirstHoldsIt) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone);
  auto first = openPort(ready.comName);
  ErrorCode error = 0;
  EXPECT_FALSE(SerialPort::open(ready.comName, error));
  EXPECT_EQ(error, platform::kErrorAccessDenied);
  first.reset();
  EXPECT_TRUE(openPort(ready.comName));
}

TEST_F(VirtualPhoneTest, BusyPhoneRefusesTheOpenAndIsNamedAsHolder) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--fault", "busy"});
  ErrorCode error = 0;
  EXPECT_FALSE(SerialPort::open(ready.comName, error));
  EXPECT_EQ(error, platform::kErrorAccessDenied);
  auto holders = platform::portHolders(ready.device);
  EXPECT_NE(std::find(holders.begin(), holders.end(), phone->pid()), holders.end());
}

TEST_F(VirtualPhoneTest, PhonesGetTheirOwnNamesAndRemoveThemOnSigterm) {
  std::unique_ptr<ChildProcess> first, second;
  ReadyPort a = start(first);
  ReadyPort b = start(second);
  EXPECT_EQ(a.comName, "COM3");
  EXPECT_EQ(b.comName, "COM4");
  int status = first->stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(serialComm(a.device));
  EXPECT_EQ(serialComm(b.device), "COM4");
  ReadyPort c = start(first);
  EXPECT_EQ(c.comName, "COM3");
}

TEST_F(VirtualPhoneTest, AnswerInPiecesIsWholeOnTheLine) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--fault", "pieces", "--fault", "slow:50"});
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT%IMEI\r"), "AT%IMEI\r\r\n356938035643809\r\n\r\nOK\r\n");
}

TEST_F(VirtualPhoneTest, CmeErrorFaultAnswersEveryCommandSo) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--fault", "cme:23"});
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT+GMM\r"), "AT+GMM\r\r\n+CME ERROR: 23\r\n");
}

TEST_F(VirtualPhoneTest, VanishingPhoneDropsTheLineMidAnswerAndItsName) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--fault", "vanish:1"});
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(converse(*port, "AT+GMM\r"), "AT+GMM\r\r\nTAVO");
  char byte;
  EXPECT_EQ(port->read(&byte, 1), -1);
  EXPECT_EQ(port->bytesWaiting(), -1);
  EXPECT_FALSE(serialComm(ready.device));
  EXPECT_TRUE(phone->running());
}

TEST_F(VirtualPhoneTest, FloodKeepsComingAfterAPurge) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--fault", "flood"});
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(port->purge());
    ASSERT_TRUE(port->waitReadable(5s));
    char buffer[64];
    EXPECT_GT(port->read(buffer, sizeof buffer), 0);
  }
}

TEST_F(VirtualPhoneTest, BadArgumentsEndWithAMessage) {
  std::string output;
  EXPECT_EQ(test::runProgram({test::program("orin-virtual-phone"), "--fault", "melt"}, &output), 2);
}

}  // namespace
}  // namespace orin::phone
