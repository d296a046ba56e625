// orin-virtual-phone as a real child process, reached through the serial
// module by the COM name it publishes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "child_process.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/paths.h"
#include "orin/platform/process.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "test_home.h"
#include "test_pty.h"

namespace orin::phone {
namespace {

using namespace std::chrono_literals;
using platform::ErrorCode;
using platform::SerialPort;
using test::ChildProcess;
namespace fs = std::filesystem;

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
    return readyPort(line.value_or(""));
  }

  static ReadyPort readyPort(const std::string& line) {
    ReadyPort port;
    std::istringstream in(line);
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
    return readUntil(port, endsWithFinalResult);
  }

  // The rest of the phone's ready lines, after the one start() read.
  static std::vector<ReadyPort> morePorts(ChildProcess& phone, int count) {
    std::vector<ReadyPort> ports;
    for (int i = 0; i < count; ++i) ports.push_back(readyPort(phone.readLine().value_or("")));
    return ports;
  }

  // Reads until `done` holds for what arrived, the line goes or `limit`.
  static std::string readUntil(SerialPort& port,
                               const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds limit = 10s) {
    std::string answer;
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done(answer) && std::chrono::steady_clock::now() < giveUp) {
      if (!port.waitReadable(50ms)) {
        if (port.bytesWaiting() < 0) break;  // the line is gone
        continue;
      }
      char buffer[512];
      ssize_t n = port.read(buffer, sizeof buffer);
      if (n < 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
  }

  static bool wholeObexPacket(const std::string& bytes) {
    if (bytes.size() < 3) return false;
    size_t length = (static_cast<uint8_t>(bytes[1]) << 8) | static_cast<uint8_t>(bytes[2]);
    return bytes.size() >= length;
  }

  // Sends a raw OBEX packet; the answer packet, or what came before `limit`.
  static std::string obex(SerialPort& port, const std::string& packet,
                          std::chrono::milliseconds limit = 10s) {
    EXPECT_EQ(port.write(packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
    return readUntil(port, wholeObexPacket, limit);
  }

  static std::string switchToObex(SerialPort& port) {
    const std::string command = "AT+CPROT=0\r";
    port.write(command.data(), command.size());
    return readUntil(port, [](const std::string& s) { return s.find("CONNECT\r\n") != s.npos; });
  }

  static std::vector<fs::path> unfinishedFiles(const fs::path& store) {
    std::vector<fs::path> parts;
    for (const auto& item : fs::recursive_directory_iterator(store))
      if (orin::platform::isAtomicTemporaryName(item.path().filename().string()))
        parts.push_back(item.path());
    return parts;
  }
};

using namespace std::string_literals;
const std::string kConnect = "\x80\x00\x07\x10\x00\xff\xff"s;
const std::string kDisconnect = "\x81\x00\x03"s;
// A Name header as UTF-16BE with its terminating zero.
std::string nameHeader(const std::string& name) {
  std::string text;
  for (char c : name) text += "\0"s + c;
  text += "\0\0"s;
  size_t length = text.size() + 3;
  return "\x01"s + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + text;
}
const std::string kIntoSounds = "\x85\x00\x16\x02\x00"s + nameHeader("Sounds");
// A PUT of "a.mp3" whose first packet is complete and carries a few bytes.
const std::string kPutStart = "\x02\x00\x18"s + nameHeader("a.mp3") +
                              "\x48\x00\x06"
                              "abc"s;
// The beginning of a packet announcing 0x1000 bytes.
const std::string kPartialPut = "\x02\x10\x00\x48\x0f\xfd"s + std::string(100, 'x');

bool successAnswer(const std::string& answer) {
  return !answer.empty() && static_cast<uint8_t>(answer[0]) == 0xA0;
}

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

// A phone's ports keep their numbers as a real phone's do: its serial number
// (the IMEI here) names it, whatever node it is given.
TEST_F(VirtualPhoneTest, APhoneGetsItsNumberBackAndNoOtherPhoneIsGivenIt) {
  const std::vector<std::string> phoneA = {"--imei", "351111111111111"};
  const std::vector<std::string> phoneB = {"--imei", "352222222222222"};
  std::unique_ptr<ChildProcess> a, b;
  ASSERT_EQ(start(a, phoneA).comName, "COM3");
  a->stop();
  // Plugged in while phone A is away, most likely on the node A had.
  ReadyPort other = start(b, phoneB);
  EXPECT_EQ(other.comName, "COM4");
  ReadyPort again = start(a, phoneA);
  EXPECT_EQ(again.comName, "COM3");
  EXPECT_EQ(serialComm(other.device), "COM4");
  auto port = openPort("COM3");
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT+CGSN\r"), "AT+CGSN\r\r\n351111111111111\r\n\r\nOK\r\n");
}

// After a restart the map can still give a number to a node that another
// device has now: it is brought in step before a COM name is opened.
TEST_F(VirtualPhoneTest, AComNameNeverLeadsToTheNodeAStaleMapNames) {
  const std::vector<std::string> phoneA = {"--imei", "351111111111111"};
  std::unique_ptr<ChildProcess> phone;
  ASSERT_EQ(start(phone, phoneA).comName, "COM3");
  phone->stop();
  // What a holder of COM3 that went down with the machine leaves behind,
  // naming a node that leads elsewhere now.
  test::Pty elsewhere;
  platform::registry::writeString(platform::Hive::LocalMachine, platform::kSerialCommKey,
                                  elsewhere.path(), "COM3");
  test::writeFile((platform::runtimeDir() / "serialcomm" / "COM3.lock").string(), elsewhere.path());
  ErrorCode error = 0;
  EXPECT_FALSE(SerialPort::open("COM3", error));
  EXPECT_EQ(error, platform::kErrorFileNotFound);
  EXPECT_FALSE(serialComm(elsewhere.path()));
  ReadyPort back = start(phone, phoneA);
  EXPECT_EQ(back.comName, "COM3");
  auto port = openPort("COM3");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->devicePath(), back.device);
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

TEST_F(VirtualPhoneTest, UsbObexPortAnswersAtUntilAnObexConnectAndAgainAfterDisconnect) {
  std::unique_ptr<ChildProcess> phone;
  start(phone, {"--link", "usb", "--store", (home().path() / "store").string()});
  ReadyPort obexPort = morePorts(*phone, 1)[0];
  auto port = openPort(obexPort.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT%IMEI\r"), "AT%IMEI\r\r\n356938035643809\r\n\r\nOK\r\n");
  EXPECT_TRUE(successAnswer(obex(*port, kConnect)));
  EXPECT_EQ(obex(*port, kDisconnect), "\xA0\x00\x03"s);
  EXPECT_EQ(converse(*port, "AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_NE(switchToObex(*port).find("CONNECT"), std::string::npos);
  EXPECT_TRUE(successAnswer(obex(*port, kConnect)));
}

TEST_F(VirtualPhoneTest, UsbModemOnlyPhoneSwitchesItsModemPortToObex) {
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready =
      start(phone, {"--link", "usb-modem", "--store", (home().path() / "store").string()});
  EXPECT_EQ(ready.description, "TAVO Mobile USB WMC Data Modem");
  EXPECT_FALSE(phone->readLine(500ms));  // no other port
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT+CGSN\r"), "AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n");
  // A modem port takes an OBEX CONNECT for line noise: it is still in
  // command mode after it.
  port->write(kConnect.data(), kConnect.size());
  EXPECT_EQ(converse(*port, "AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_NE(switchToObex(*port).find("CONNECT"), std::string::npos);
  EXPECT_TRUE(successAnswer(obex(*port, kConnect)));
}

// A client killed mid-transfer on the Bluetooth port: the PC's close ends
// OBEX mode, the temporary file goes, and the next client is answered.
TEST_F(VirtualPhoneTest, ClosingThePortMidTransferLeavesThePhoneReadyForTheNextClient) {
  const fs::path store = home().path() / "store";
  std::unique_ptr<ChildProcess> phone;
  ReadyPort ready = start(phone, {"--link", "bluetooth", "--store", store.string()});
  {
    auto port = openPort(ready.comName);
    ASSERT_TRUE(port);
    EXPECT_NE(switchToObex(*port).find("CONNECT"), std::string::npos);
    EXPECT_TRUE(successAnswer(obex(*port, kConnect)));
    EXPECT_TRUE(successAnswer(obex(*port, kIntoSounds)));
    EXPECT_EQ(obex(*port, kPutStart), "\x90\x00\x03"s);
    EXPECT_EQ(unfinishedFiles(store).size(), 1u);
    port->write(kPartialPut.data(), kPartialPut.size());
  }
  auto port = openPort(ready.comName);
  ASSERT_TRUE(port);
  EXPECT_EQ(converse(*port, "AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_TRUE(unfinishedFiles(store).empty());
}

// A client that stops mid-packet but keeps the port open: after a quiet gap
// the unfinished packet is given up and a CONNECT is answered again.
TEST_F(VirtualPhoneTest, AnUnfinishedPacketIsGivenUpAfterAQuietGap) {
  const fs::path store = home().path() / "store";
  std::unique_ptr<ChildProcess> phone;
  start(phone, {"--store", store.string()});
  ReadyPort obexPort = morePorts(*phone, 1)[0];
  auto port = openPort(obexPort.comName);
  ASSERT_TRUE(port);
  EXPECT_TRUE(successAnswer(obex(*port, kConnect)));
  EXPECT_TRUE(successAnswer(obex(*port, kIntoSounds)));
  EXPECT_EQ(obex(*port, kPutStart), "\x90\x00\x03"s);
  port->write(kPartialPut.data(), kPartialPut.size());
  // Each try waits longer than the gap, so the phone sees the line quiet.
  std::string answer;
  for (int attempt = 0; attempt < 4 && !successAnswer(answer); ++attempt)
    answer = obex(*port, kConnect, 3s);
  EXPECT_TRUE(successAnswer(answer));
  EXPECT_TRUE(unfinishedFiles(store).empty());
}

TEST_F(VirtualPhoneTest, BadArgumentsEndWithAMessage) {
  std::string output;
  EXPECT_EQ(test::runProgram({test::program("orin-virtual-phone"), "--fault", "melt"}, &output), 2);
}

}  // namespace
}  // namespace orin::phone
