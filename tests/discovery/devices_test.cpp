// Device setup: virtual devices plugged in by a process appear in their
// classes with COM names, keep their numbers, and vanish with their process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "child_process.h"
#include "devices_names.h"
#include "devices_sources.h"
#include "orin/platform/com_name_claim.h"
#include "orin/platform/devices.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "test_home.h"
#include "test_pty.h"

namespace orin::platform {
namespace {

using test::Pty;

// Enumerates the interfaces present in one class through presentDeviceInterfaces. A failing call
// is only a non-fatal expectation, so the test goes on with whatever the vector holds.
std::vector<DeviceInterface> interfacesOf(const char* guid) {
  std::vector<DeviceInterface> out;
  EXPECT_EQ(presentDeviceInterfaces(guid, out), kErrorSuccess);
  return out;
}

// Each call enumerates again, so the answer reflects the state at the moment of the call, for
// example after an unplug or after the names table is installed. The match is exact on devicePath,
// and the first match wins.
std::optional<DeviceInterface> find(const char* guid, const std::string& path) {
  for (auto& device : interfacesOf(guid))
    if (device.devicePath == path) return device;
  return std::nullopt;
}

// Looks up the COM name recorded for a device path under kSerialCommKey in the LocalMachine hive.
// nullopt means no COM name is recorded for that path.
std::optional<std::string> serialComm(const std::string& path) {
  return registry::readString(Hive::LocalMachine, kSerialCommKey, path);
}

class DevicesTest : public test::HomeTest {};

// One process plugs three roles. The serial port must show up under the COM port interface and the
// ports class but not the modem interface. The modem shows up only under the modem interface. The
// plain USB device gets neither a friendly name nor a port name, though it has a driver key.
TEST_F(DevicesTest, PluggedDevicesAppearInTheirClassesWithTheirProperties) {
  Pty port, modem;
  std::string portCom, modemCom;
  ASSERT_TRUE(plugVirtualDevice(
      {DeviceRole::SerialPort, port.path(), "Test Serial", "Test Port", "USB 1-1"}, &portCom));
  ASSERT_TRUE(plugVirtualDevice(
      {DeviceRole::Modem, modem.path(), "Test Modem", "Test Modem", "USB 1-1"}, &modemCom));
  ASSERT_TRUE(
      plugVirtualDevice({DeviceRole::UsbDevice, "orin-test-usb", "", "Test Composite", "USB 1-1"}));

  // The friendly name is the given name with the COM name added in parentheses. If portCom is
  // "COM3", the expected name is "Test Serial (COM3)".
  auto com = find(kGuidComPortInterface, port.path());
  ASSERT_TRUE(com);
  EXPECT_EQ(com->friendlyName, "Test Serial (" + portCom + ")");
  EXPECT_EQ(com->description, "Test Port");
  EXPECT_EQ(com->portName, portCom);
  EXPECT_EQ(com->locationInformation, "USB 1-1");
  EXPECT_TRUE(com->physicalObjectName);
  // The COM name is mirrored into the SERIALCOMM-style map under the terminal's device path.
  EXPECT_EQ(serialComm(port.path()), portCom);
  EXPECT_TRUE(find(kGuidPortsClass, port.path()));
  EXPECT_FALSE(find(kGuidModemInterface, port.path()));

  auto modemInterface = find(kGuidModemInterface, modem.path());
  ASSERT_TRUE(modemInterface);
  EXPECT_EQ(modemInterface->friendlyName, "Test Modem (" + modemCom + ")");
  EXPECT_FALSE(find(kGuidComPortInterface, modem.path()));
  // Two terminals plugged by one process still get distinct COM names.
  EXPECT_NE(portCom, modemCom);

  // A USB device's path is a plain string with no terminal behind it, so it has no COM name to
  // show.
  auto usb = find(kGuidUsbDeviceInterface, "orin-test-usb");
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->description, "Test Composite");
  EXPECT_FALSE(usb->friendlyName);
  EXPECT_FALSE(usb->portName);
  EXPECT_TRUE(usb->driverKey);

  std::vector<DeviceInterface> unknown;
  EXPECT_EQ(presentDeviceInterfaces("{00000000-0000-0000-0000-000000000000}", unknown),
            kErrorSuccess);
  EXPECT_TRUE(unknown.empty());
}

// In a fresh home, numbering starts at COM3. A takes COM3 and B takes COM4. Unplugging A frees
// COM3, so C takes COM3 rather than COM5, while B keeps COM4.
TEST_F(DevicesTest, PortsKeepTheirNumbersAndNewPortsTakeTheLowestFree) {
  Pty a, b, c;
  std::string comA, comB, comC;
  auto idA = plugVirtualDevice({DeviceRole::SerialPort, a.path(), "A", "A", ""}, &comA);
  ASSERT_TRUE(plugVirtualDevice({DeviceRole::SerialPort, b.path(), "B", "B", ""}, &comB));
  ASSERT_TRUE(idA);
  EXPECT_EQ(comA, "COM3");
  EXPECT_EQ(comB, "COM4");

  // Unplugging removes both the COM name mapping and the interface entry.
  ASSERT_TRUE(unplugVirtualDevice(*idA));
  EXPECT_FALSE(serialComm(a.path()));
  EXPECT_FALSE(find(kGuidComPortInterface, a.path()));
  // The id was consumed by the first unplug, so a second unplug of it returns false.
  EXPECT_FALSE(unplugVirtualDevice(*idA));

  ASSERT_TRUE(plugVirtualDevice({DeviceRole::SerialPort, c.path(), "C", "C", ""}, &comC));
  EXPECT_EQ(comC, "COM3");
  EXPECT_EQ(serialComm(b.path()), "COM4");
  // Listed in COM number order.
  auto ports = interfacesOf(kGuidComPortInterface);
  // C comes before B even though B was plugged first, because C holds the lower number.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].devicePath, c.path());
  EXPECT_EQ(ports[1].devicePath, b.path());
}

// A name already recorded for the terminal before it is plugged is reused, here COM9, even for a
// Modem role. The device does not get the lowest free number.
TEST_F(DevicesTest, APortThatAlreadyHasAComNameKeepsIt) {
  Pty port;
  registry::writeString(Hive::LocalMachine, kSerialCommKey, port.path(), "COM9");
  std::string com;
  ASSERT_TRUE(plugVirtualDevice({DeviceRole::Modem, port.path(), "M", "M", ""}, &com));
  EXPECT_EQ(com, "COM9");
}

// The child declares a device and leaves through _exit, so no exit-time handlers or destructors
// run in it and the declaration stays behind. Once the parent has reaped the child, enumeration
// must treat the declaration as absent and remove it.
TEST_F(DevicesTest, DeclarationsOfAProcessThatDiedAreIgnored) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plugVirtualDevice({DeviceRole::UsbDevice, "orin-test-gone", "", "Gone Device", "USB"});
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The folder existing shows that the child wrote into it. After the find, the folder is empty,
  // which shows the scan itself cleared out the dead process's entry.
  ASSERT_TRUE(std::filesystem::exists(runtimeDir() / "devices"));
  EXPECT_FALSE(find(kGuidUsbDeviceInterface, "orin-test-gone"));
  EXPECT_TRUE(std::filesystem::is_empty(runtimeDir() / "devices"));
}

// A regular file takes the place of the devices folder. Enumeration must then return an error, and
// the output is seeded with one element to show that a failure also clears it.
TEST_F(DevicesTest, AnUnreadableDeviceFolderFailsTheEnumeration) {
  test::writeFile((runtimeDir() / "devices").string(), "not a folder");
  std::vector<DeviceInterface> out{DeviceInterface{}};
  EXPECT_NE(presentDeviceInterfaces(kGuidComPortInterface, out), kErrorSuccess);
  EXPECT_TRUE(out.empty());
}

// A laptop's controller on UART or SDIO is a radio as much as a USB one is;
// a USB controller is already listed as its USB device.
TEST_F(DevicesTest, BluetoothControllersOffUsbAreRadios) {
  namespace fs = std::filesystem;
  // Builds a small sysfs-like tree under the test home. hci0 sits below a platform serial device
  // and hci1 below a USB interface. The class folder links to both, and also to hci0:11, a name
  // with a colon.
  const fs::path sys = home().path() / "sys";
  const fs::path uart = sys / "devices/platform/serial0/serial0-0/bluetooth/hci0";
  const fs::path usb = sys / "devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0/bluetooth/hci1";
  const fs::path classDir = sys / "class/bluetooth";
  for (const auto& dir : {uart, usb, classDir}) fs::create_directories(dir);
  fs::create_directory_symlink(uart, classDir / "hci0");
  fs::create_directory_symlink(usb, classDir / "hci1");
  fs::create_directory_symlink(uart, classDir / "hci0:11");  // a connection, not a controller

  // Only hci0 is expected. hci1 is under a USB path, and hci0:11 is not a controller. The device
  // path must be the canonical target of the link, not the link itself.
  const auto radios = devices::nonUsbBluetoothRadios(classDir);
  ASSERT_EQ(radios.size(), 1u);
  EXPECT_EQ(radios[0].role, DeviceRole::UsbDevice);
  EXPECT_EQ(radios[0].devicePath, fs::canonical(uart).string());
  EXPECT_EQ(radios[0].description, "Generic Bluetooth Radio");
  // A class folder that does not exist yields an empty list, not an error.
  EXPECT_TRUE(devices::nonUsbBluetoothRadios(sys / "no-such-folder").empty());
}

// A phone whose USB descriptors do not spell the driver's words gets its
// name from the table; a port not in the table keeps its descriptor name.
TEST_F(DevicesTest, PhonePortNamesComeFromTheTable) {
  // Each line holds vendor, product, interface and name. A '#' starts a comment, hex is read
  // without regard to case, and "*" stands for any interface. Lines are dropped if they have no
  // name, a non-hex field, or a field longer than four digits. Trailing spaces and comments are
  // trimmed from the name.
  const auto table = devices::parsePhonePortNames(
      "# vendor product interface name\n"
      "1F53 0002 01  TAVO Mobile USB WMC Data Modem \n"
      "1f53 0002 3 TAVO Mobile USB WMC OBEX Interface # the OBEX port\n"
      "1f53 0009 *   TAVO CDMA USB Modem\n"
      "1f53 0002 01\n"         // no name
      "xyz 0002 01 Bad\n"      // not hex
      "1f53 00002 01 Bad\n");  // too long
  // Three of the six data lines are well formed, and the first line is only a comment.
  ASSERT_EQ(table.size(), 3u);
  const struct {
    const char *vendor, *product, *interface;
    std::optional<std::string> name;
  } cases[] = {
      {"1f53", "0002", "01", "TAVO Mobile USB WMC Data Modem"},
      {"1F53", "0002", "03", "TAVO Mobile USB WMC OBEX Interface"},
      {"1f53", "0009", "05", "TAVO CDMA USB Modem"},
      {"1f53", "0002", "02", std::nullopt},
      {"1f54", "0002", "01", std::nullopt},
  };
  // Lookups compare interfaces by value: table "3" answers "03" and table "01" answers "01". The
  // wildcard answers interface "05". A neither listed nor wildcarded interface, or another vendor,
  // gets nullopt. Streaming the interface labels the failing case.
  for (const auto& c : cases)
    EXPECT_EQ(devices::phonePortName(table, c.vendor, c.product, c.interface), c.name)
        << c.interface;
}

// The table shipped beside the udev rule, installed where packaging/install
// puts it.
class PhoneNamesTableTest : public test::HomeTest {
 protected:
  // Puts the shipped table under the test home and points BasePath at it, which is where
  // installedPhonePortNames looks for the shipped copy.
  void installShippedTable() {
    const auto base = test::placeShippedPhoneNames(home());
    registry::writeString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "BasePath",
                          base.string());
  }
};

TEST_F(PhoneNamesTableTest, ShippedTableNamesTheVirtualPhonesPortsAndTheUsersTableComesFirst) {
  // With nothing installed, the installed table has no entry, not even for the virtual phone's
  // ids.
  EXPECT_EQ(devices::phonePortName(devices::installedPhonePortNames(), "0000", "0001", "01"),
            std::nullopt);
  installShippedTable();
  const auto table = devices::installedPhonePortNames();
  // The shipped file holds two entries, and its template lines are comments, so they are not
  // counted.
  EXPECT_EQ(table.size(), 2u);  // the templates are comments
  EXPECT_EQ(devices::phonePortName(table, "0000", "0001", "01"), "TAVO Mobile USB WMC Data Modem");
  EXPECT_EQ(devices::phonePortName(table, "0000", "0001", "3"),
            "TAVO Mobile USB WMC OBEX Interface");
  EXPECT_EQ(devices::phonePortName(table, "0000", "0001", "02"), std::nullopt);
  EXPECT_EQ(devices::phonePortName(table, "abcd", "1234", "00"), std::nullopt);

  // The user's phone-names.conf in the home adds a new key and overrides the shipped entry for
  // 0000/0001/01. Shipped entries that the user's file does not name, such as interface 03, stay
  // as they were.
  test::writeFile(home().file("phone-names.conf"),
                  "abcd 1234 00 Acme USB WMC Data Modem\n0000 0001 01 Mine USB WMC Data Modem\n");
  const auto withUsers = devices::installedPhonePortNames();
  EXPECT_EQ(devices::phonePortName(withUsers, "abcd", "1234", "00"), "Acme USB WMC Data Modem");
  EXPECT_EQ(devices::phonePortName(withUsers, "0000", "0001", "01"), "Mine USB WMC Data Modem");
  EXPECT_EQ(devices::phonePortName(withUsers, "0000", "0001", "03"),
            "TAVO Mobile USB WMC OBEX Interface");
}

// A USB port with vendor, product and interface is named from the table,
// else by what its descriptors say.
TEST_F(PhoneNamesTableTest, PortsAreNamedFromTheTableElseByTheirDescriptors) {
  Pty listed, unlisted;
  // The two modem ports differ only in product id. The listed one, 0000/0001/01, matches the
  // shipped table, and the unlisted one, 0000/0002/01, does not.
  VirtualDevice port{DeviceRole::Modem, listed.path(), "TAVO Mobile", "TAVO Mobile", "USB 1-1"};
  port.usb = {"0000", "0001", "01"};
  VirtualDevice other = port;
  other.devicePath = unlisted.path();
  other.usb.product = "0002";
  std::string listedCom, unlistedCom;
  ASSERT_TRUE(plugVirtualDevice(port, &listedCom));
  ASSERT_TRUE(plugVirtualDevice(other, &unlistedCom));
  auto nameOf = [](const std::string& path) {
    auto modem = find(kGuidModemInterface, path);
    return modem ? modem->friendlyName : std::nullopt;
  };
  // Before the table is installed, the name the port was plugged with is kept.
  EXPECT_EQ(nameOf(listed.path()), "TAVO Mobile (" + listedCom + ")");

  installShippedTable();
  // The table is installed after plugging, yet the name changes. This shows that names are
  // resolved when interfaces are enumerated, not when a device is plugged. The description is
  // replaced as well.
  EXPECT_EQ(nameOf(listed.path()), "TAVO Mobile USB WMC Data Modem (" + listedCom + ")");
  EXPECT_EQ(find(kGuidModemInterface, listed.path())->description,
            "TAVO Mobile USB WMC Data Modem");
  EXPECT_EQ(nameOf(unlisted.path()), "TAVO Mobile (" + unlistedCom + ")");
}

// The phone is killed, so its declaration and its COM name entry stay until something looks again.
// New terminals take the lowest free numbers, so one is likely to reuse the dead phone's path.
// syncSerialComm must drop the stale entry even though the path exists once more.
TEST_F(DevicesTest, AKilledPhonesComNameGoesAtTheNextScanThoughItsTerminalNameIsTakenAgain) {
  std::string path;
  {
    // The inner scope ends the ChildProcess before the path is reused.
    test::ChildProcess phone({test::program("orin-virtual-phone")});
    auto line = phone.readLine();
    ASSERT_TRUE(line);
    std::istringstream words(*line);
    std::string com;
    // The phone's first output line starts with its COM name and then its terminal path.
    words >> com >> path;
    kill(phone.pid(), SIGKILL);
    phone.wait();
  }
  ASSERT_TRUE(serialComm(path)) << "nobody has looked yet";
  // New terminals take the lowest free numbers: soon one has the dead phone's.
  std::vector<std::unique_ptr<Pty>> others;
  // Up to 256 terminals are opened, stopping as soon as the newest one has the dead phone's path.
  while (others.size() < 256 && (others.empty() || others.back()->path() != path))
    others.push_back(std::make_unique<Pty>());
  // If no new terminal reused the path within 256 tries, the check cannot be made, so the test is
  // skipped rather than failed.
  if (others.back()->path() != path) GTEST_SKIP() << "no new terminal got the name " << path;

  syncSerialComm();
  EXPECT_FALSE(serialComm(path)) << "a stranger's terminal under the phone's COM name";
  // A live claim on a terminal that no declaration names stays.
  ErrorCode code = kErrorSuccess;
  // A claim held by this live process keeps its COM name through a sync, even with no declaration
  // naming the terminal.
  auto claim = ComNameClaim::claim(others.front()->path(), code);
  ASSERT_TRUE(claim);
  syncSerialComm();
  EXPECT_EQ(serialComm(others.front()->path()), claim->name());
}

TEST_F(DevicesTest, OnlyTheDeclaringProcessCanUnplug) {
  // An id that was never returned by a plug is refused, and so are one with a parent-folder
  // component and an empty one. None of them unplug anything.
  EXPECT_FALSE(unplugVirtualDevice("1-1"));
  EXPECT_FALSE(unplugVirtualDevice("../x"));
  EXPECT_FALSE(unplugVirtualDevice(""));
}

}  // namespace
}  // namespace orin::platform

namespace orin::platform {
namespace {

// Collects changes until `done` holds or the phone has long had its time.
template <typename Done>
std::vector<DeviceChange> changesUntil(DeviceChangeMonitor& monitor, Done done) {
  std::vector<DeviceChange> all;
  // At most 100 rounds of a 100 ms poll, about 10 seconds in all. The done test runs on everything
  // gathered so far before each round. The poll result is ignored, and takeChanges drains whatever
  // is pending either way.
  for (int wait = 0; wait < 100 && !done(all); ++wait) {
    pollfd ready{monitor.fd(), POLLIN, 0};
    poll(&ready, 1, 100);
    for (auto& change : monitor.takeChanges()) all.push_back(change);
  }
  return all;
}

bool has(const std::vector<DeviceChange>& changes, DeviceChange::Kind kind,
         const std::string& path) {
  // True if any change of this kind names exactly this device path.
  return std::any_of(changes.begin(), changes.end(),
                     [&](const DeviceChange& c) { return c.kind == kind && c.devicePath == path; });
}

class DeviceChangeMonitorTest : public test::HomeTest {};

// One monitor serves both rounds, SIGTERM and then SIGKILL. Each round must therefore drain
// exactly its own arrivals and removals, two each, or the next round's counts would be off.
TEST_F(DeviceChangeMonitorTest, PhoneDevicesArriveAndLeaveWhenThePhoneStopsOrDies) {
  auto monitor = DeviceChangeMonitor::create();
  ASSERT_TRUE(monitor);
  for (int signal : {SIGTERM, SIGKILL}) {
    test::ChildProcess phone({test::program("orin-virtual-phone"), "--link", "bluetooth"});
    auto line = phone.readLine();
    ASSERT_TRUE(line);
    // Takes the second space-separated word of the phone's line. For "COM3 /dev/pts/7 ...", this
    // gives "/dev/pts/7". If no second space follows, the count exceeds the rest of the line and
    // substr stops at the end.
    const std::string port = line->substr(
        line->find(' ') + 1, line->find(' ', line->find(' ') + 1) - line->find(' ') - 1);
    auto arrived =
        changesUntil(*monitor, [&](const auto& c) { return has(c, DeviceChange::Arrival, port); });
    EXPECT_TRUE(has(arrived, DeviceChange::Arrival, port)) << signal;
    EXPECT_EQ(arrived.size(), 2u);  // the port and the radio

    kill(phone.pid(), signal);
    phone.wait();
    auto left =
        changesUntil(*monitor, [&](const auto& c) { return has(c, DeviceChange::Removal, port); });
    EXPECT_TRUE(has(left, DeviceChange::Removal, port)) << signal;
    EXPECT_EQ(left.size(), 2u);
    // After a normal stop and after a kill alike, the declaration file is gone and so is the COM
    // name.
    EXPECT_TRUE(std::filesystem::is_empty(runtimeDir() / "devices"));
    EXPECT_FALSE(serialComm(port)) << signal;
  }
}

// When a device node was made (or last changed owner), if it exists.
std::optional<timespec> nodeChanged(const std::string& path) {
  // st_ctim is used as the node's identity. A terminal made again under the same path gets a new
  // change time.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_ctim;
}

TEST_F(DeviceChangeMonitorTest, AStoppedPhoneHasLostItsPortsWhenItsRemovalIsSeen) {
  auto monitor = DeviceChangeMonitor::create();
  ASSERT_TRUE(monitor);
  test::ChildProcess phone({test::program("orin-virtual-phone"), "--link", "usb"});
  auto line = phone.readLine();
  ASSERT_TRUE(line);
  std::istringstream words(*line);
  std::string com, path;
  words >> com >> path;
  // The usb link gives three arrivals, all of which are awaited before the node's time is
  // recorded.
  ASSERT_EQ(changesUntil(*monitor, [](const auto& c) { return c.size() >= 3; }).size(), 3u);
  const std::optional<timespec> phoneNode = nodeChanged(path);
  ASSERT_TRUE(phoneNode);

  kill(phone.pid(), SIGTERM);
  // Only the first batch of changes is needed. The point is that once any removal is seen, the
  // port must already fail to open.
  auto left = changesUntil(*monitor, [](const auto& c) { return !c.empty(); });
  ASSERT_FALSE(left.empty());
  ErrorCode error = kErrorSuccess;
  const bool opened = static_cast<bool>(SerialPort::open(path, error));
  // Tests running beside this one make terminals too; one may already have
  // been given the freed name. That node is a new one, not the phone's.
  const std::optional<timespec> nodeNow = nodeChanged(path);
  // Differing seconds or nanoseconds mean the path is now a different terminal, so the open result
  // says nothing about the phone.
  const bool takenByANewTerminal =
      nodeNow && (nodeNow->tv_sec != phoneNode->tv_sec || nodeNow->tv_nsec != phoneNode->tv_nsec);
  if (!takenByANewTerminal) {
    EXPECT_FALSE(opened) << "a port that outlives its device's removal";
    EXPECT_EQ(error, kErrorFileNotFound);
  }
  // The phone is expected to handle SIGTERM and exit with status 0.
  EXPECT_EQ(phone.wait(), 0);
}

// The phone comes and goes entirely before the monitor is polled, yet all four changes must still
// be reported: an arrival and a removal for each of two devices.
TEST_F(DeviceChangeMonitorTest, APhoneThatCameAndWentBetweenTwoLooksIsStillAChange) {
  auto monitor = DeviceChangeMonitor::create();
  ASSERT_TRUE(monitor);
  for (int signal : {SIGTERM, SIGKILL}) {
    {
      test::ChildProcess phone({test::program("orin-virtual-phone"), "--link", "bluetooth"});
      ASSERT_TRUE(phone.readLine());
      kill(phone.pid(), signal);
      phone.wait();
    }
    auto changes = changesUntil(*monitor, [](const auto& c) { return c.size() >= 4; });
    ASSERT_EQ(changes.size(), 4u) << signal << ": the port and the radio, each in and out";
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                            [](const DeviceChange& c) { return c.kind == DeviceChange::Removal; }),
              2);
    EXPECT_TRUE(std::filesystem::is_empty(runtimeDir() / "devices")) << signal;
  }
}

}  // namespace
}  // namespace orin::platform
