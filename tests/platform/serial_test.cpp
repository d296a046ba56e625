// COM names, exclusive opens and line I/O of the serial module, over real
// pseudo-terminals.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "orin/platform/com_name_claim.h"
#include "orin/platform/paths.h"
#include "orin/platform/process.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "test_home.h"
#include "test_permissions.h"
#include "test_pty.h"

namespace orin::platform {
namespace {

using namespace std::chrono_literals;
using test::Pty;

// Maps a device path to a COM name in SERIALCOMM, with the device as the value name and the COM
// name as its data; a failing ASSERT here ends only this helper, not the calling test.
void name(const std::string& device, const std::string& comName) {
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, kSerialCommKey, device, comName),
            kErrorSuccess);
}

// Reads from the pseudo-terminal master until want bytes have arrived or read returns zero or an
// error. Each read asks for at most what is still missing, so for want 8 it requests 8 and leaves
// any further bytes unread.
std::string masterRead(int fd, size_t want) {
  std::string got;
  while (got.size() < want) {
    char buffer[64];
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class SerialTest : public test::HomeTest {};

TEST(ComNumber, ReadsTheWindowsForms) {
  struct Case {
    const char* text;
    std::optional<int> number;
  } cases[] = {{"COM7", 7},
               {"com12", 12},
               {"\\\\.\\COM12", 12},
               {"COM3:", 3},
               {"COM", std::nullopt},
               {"COM0", std::nullopt},
               {"COM1x", std::nullopt},
               {"LPT1", std::nullopt},
               {"/dev/ttyACM0", std::nullopt},
               {"COM99999999", std::nullopt},
               {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(comNumber(c.text), c.number) << c.text;
}

// Only names with a SERIALCOMM entry resolve, in each accepted spelling; an unmapped COM name
// gives nullopt, and a device path is returned unchanged.
TEST_F(SerialTest, ComNamesResolveThroughSerialComm) {
  name("/dev/ttyUSB9", "COM9");
  name("/dev/ttyACM4", "COM10");
  EXPECT_EQ(resolvePortName("COM9"), "/dev/ttyUSB9");
  EXPECT_EQ(resolvePortName("\\\\.\\COM10"), "/dev/ttyACM4");
  EXPECT_EQ(resolvePortName("com10:"), "/dev/ttyACM4");
  EXPECT_EQ(resolvePortName("COM11"), std::nullopt);
  EXPECT_EQ(resolvePortName("/dev/ttyS0"), "/dev/ttyS0");
}

// Every port here fails with FileNotFound: COM5 maps to an absent device, COM6 has no entry, COM7
// maps to a regular file, and the last is no port name, so a plain file is not accepted as a port.
TEST_F(SerialTest, MissingPortsAreNotFound) {
  name("/dev/orin-no-such-device", "COM5");
  test::writeFile(home().file("not-a-line"), "AT\r");
  name(home().file("not-a-line"), "COM7");
  for (const char* port : {"COM5", "COM6", "COM7", "nonsense"}) {
    ErrorCode error = 0;
    EXPECT_FALSE(SerialPort::open(port, error)) << port;
    EXPECT_EQ(error, kErrorFileNotFound) << port;
  }
}

// Both spellings of COM10 reach the same device, so the second open is refused with AccessDenied;
// once the first port is destroyed, the name opens again.
TEST_F(SerialTest, SecondOpenIsDeniedUntilTheFirstCloses) {
  Pty pty;
  name(pty.path(), "COM10");
  ErrorCode error = 0;
  auto first = SerialPort::open("\\\\.\\COM10", error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(SerialPort::open("COM10", error));
  EXPECT_EQ(error, kErrorAccessDenied);
  first.reset();
  EXPECT_TRUE(SerialPort::open("COM10", error)) << error;
}

TEST_F(SerialTest, ClosingGivesTheTerminalItsSettingsBack) {
  Pty pty;
  // A terminal in the state a shell keeps it in.
  const int slave = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_oflag |= OPOST;
  cfsetspeed(&cooked, B38400);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &cooked), 0);
  ::close(slave);
  // Reads the attributes through a fresh descriptor each time, so they are the ones stored on the
  // terminal itself; O_NOCTTY keeps the terminal from becoming this process's controlling
  // terminal.
  auto settingsOfSlave = [&] {
    termios tio{};
    int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    ::close(fd);
    return tio;
  };
  const termios before = settingsOfSlave();
  // Checks that the cooked settings took, without which the equality checks below would prove
  // nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  ErrorCode error = 0;
  auto port = SerialPort::open(pty.path(), error);
  ASSERT_TRUE(port) << error;
  ASSERT_TRUE(port->configure(9600, 'E', 7, 2));
  port.reset();
  const termios after = settingsOfSlave();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// A node the user may not open is not a port in use.
TEST_F(SerialTest, PortWithoutPermissionIsNotInUse) {
  Pty pty;
  name(pty.path(), "COM10");
  // With mode 0 and the file override dropped, permissions deny the open; the result is
  // PrivilegeNotHeld, kept apart from the AccessDenied that a second open of a held port gives.
  ASSERT_EQ(chmod(pty.path().c_str(), 0), 0);
  test::WithoutFileOverride asUser;
  ErrorCode error = 0;
  EXPECT_FALSE(SerialPort::open("COM10", error));
  EXPECT_EQ(error, kErrorPrivilegeNotHeld);
}

TEST_F(SerialTest, MovesBytesBothWaysAndPurges) {
  Pty pty;
  name(pty.path(), "COM3");
  ErrorCode error = 0;
  auto port = SerialPort::open("COM3", error);
  ASSERT_TRUE(port) << error;
  ASSERT_TRUE(port->configure(115200));
  // 115201 is not accepted as a rate, so configure fails.
  EXPECT_FALSE(port->configure(115201));
  EXPECT_TRUE(port->setRts(true));

  char buffer[64];
  // On an empty line, read returns 0 at once rather than blocking.
  EXPECT_EQ(port->read(buffer, sizeof buffer), 0);
  EXPECT_EQ(port->bytesWaiting(), 0);

  ASSERT_EQ(::write(pty.master(), "\r\nOK\r\n", 6), 6);
  ASSERT_TRUE(port->waitReadable(5s));
  EXPECT_EQ(port->bytesWaiting(), 6);
  ASSERT_EQ(port->read(buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "\r\nOK\r\n");

  // Built with length 8, the string keeps its terminating zero, so write must pass the bytes as
  // they are: seven characters plus the zero give 8.
  std::string command("AT+GMM\r", 8);  // with its terminating zero
  EXPECT_EQ(port->write(command.data(), command.size()), 8);
  EXPECT_EQ(masterRead(pty.master(), 8), command);

  ASSERT_EQ(::write(pty.master(), "stale", 5), 5);
  ASSERT_TRUE(port->waitReadable(5s));
  // purge discards the five stale bytes that waitReadable showed had arrived.
  EXPECT_TRUE(port->purge());
  EXPECT_EQ(port->bytesWaiting(), 0);
}

// Once the master is closed, read, bytesWaiting and write each give -1, unlike the 0 that an empty
// but open line gives.
TEST_F(SerialTest, LineGoneIsAnErrorNotSilence) {
  Pty pty;
  ErrorCode error = 0;
  auto port = SerialPort::open(pty.path(), error);
  ASSERT_TRUE(port) << error;
  pty.closeMaster();
  char byte;
  EXPECT_EQ(port->read(&byte, 1), -1);
  EXPECT_EQ(port->bytesWaiting(), -1);
  EXPECT_EQ(port->write("AT\r", 3), -1);
}

TEST_F(SerialTest, HoldersOfTheDeviceAreListed) {
  Pty pty;
  // The shell opens descriptor 3 read-write on the slave. exec keeps that descriptor and the pid,
  // so holder.pid() is the process holding the device while it sleeps.
  test::ChildProcess holder(
      {"/bin/sh", "-c", "exec 3<>" + pty.path() + "; echo ready; exec sleep 30"});
  ASSERT_TRUE(holder.waitForLine("ready"));
  auto holders = portHolders(pty.path());
  EXPECT_NE(std::find(holders.begin(), holders.end(), holder.pid()), holders.end());
  EXPECT_TRUE(portHolders("/dev/orin-no-such-device").empty());
}

// The first claim skips the taken COM3 and gets COM4, and the second gets COM5. Destroying the
// first claim removes its mapping, and the next claim reuses 4 as the lowest free number.
TEST_F(SerialTest, ClaimsTakeTheLowestFreeNumberAndGiveItBack) {
  name("/dev/ttyACM0", "COM3");  // a real device already has COM3
  ErrorCode error = 0;
  auto first = ComNameClaim::claim("/dev/pts/90", error);
  auto second = ComNameClaim::claim("/dev/pts/91", error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_EQ(first->name(), "COM4");
  EXPECT_EQ(second->name(), "COM5");
  EXPECT_EQ(resolvePortName("COM4"), "/dev/pts/90");
  first.reset();
  EXPECT_EQ(resolvePortName("COM4"), std::nullopt);
  auto third = ComNameClaim::claim("/dev/pts/92", error);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->name(), "COM4");
  EXPECT_EQ(resolvePortName("COM3"), "/dev/ttyACM0");
}

TEST_F(SerialTest, NameLeftBehindByADeadHolderIsGivenOutAgain) {
  // A holder that was killed: its lock file names its device, its value
  // stays in SERIALCOMM, but nobody holds the lock any more.
  auto lockDir = runtimeDir() / "serialcomm";
  std::filesystem::create_directories(lockDir);
  // The lock file is named after the COM name and holds the device path.
  test::writeFile((lockDir / "COM3.lock").string(), "/dev/pts/70");
  name("/dev/pts/70", "COM3");
  ErrorCode error = 0;
  auto claim = ComNameClaim::claim("/dev/pts/71", error);
  ASSERT_TRUE(claim) << error;
  // As no process holds the COM3 lock, the claim takes COM3 over, points it at the new device and
  // drops the old device's value.
  EXPECT_EQ(claim->name(), "COM3");
  EXPECT_EQ(resolvePortName("COM3"), "/dev/pts/71");
  EXPECT_FALSE(registry::readString(Hive::LocalMachine, kSerialCommKey, "/dev/pts/70"));
}

}  // namespace
}  // namespace orin::platform
