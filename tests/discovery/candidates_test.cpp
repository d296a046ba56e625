// The candidate list and the Bluetooth checks, each reached through a small
// registry fixture or through devices plugged in by the test process.
#include <unistd.h>

#include <variant>

#include "discovery_ports.h"
#include "orin/platform/devices.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "orin/platform/version.h"
#include "test_home.h"
#include "test_pty.h"

namespace orin::connlib::discovery {
namespace {

using orin::test::Pty;

namespace reg = platform::registry;
using platform::Hive;

// One registry value for a fixture; the variant decides whether apply writes it as a string or as
// a DWORD.
struct RegEntry {
  Hive hive;
  std::string key;
  std::string name;
  std::variant<std::string, uint32_t> value;
};
using Fixture = std::vector<RegEntry>;

void apply(const Fixture& fixture) {
  for (const auto& e : fixture) {
    if (auto* text = std::get_if<std::string>(&e.value))
      reg::writeString(e.hive, e.key, e.name, *text);
    else
      reg::writeDword(e.hive, e.key, e.name, std::get<uint32_t>(e.value));
  }
}

// Written into the version key by setVersion, where the code under test reads major, minor, build
// and platform id.
struct Version {
  uint32_t major, minor, build, platformId;
};
constexpr Version kWin98SE{4, 10, 2222, platform::kPlatformWin32Windows};
constexpr Version kWin95{4, 0, 950, platform::kPlatformWin32Windows};
constexpr Version kWin98{4, 10, 2182, platform::kPlatformWin32Windows};
// Build 2222 in the low 16 bits with other bits set above it; the link tests expect this still to
// count as 98 SE.
constexpr Version kWin98SEHighBuild{4, 10, 0x040A08AE,
                                    platform::kPlatformWin32Windows};  // build 2222
constexpr Version kWinMe{4, 90, 3000, platform::kPlatformWin32Windows};
// Same numbers as 98 SE but on the NT platform, so only the platform id differs.
constexpr Version kNt4_10{4, 10, 2222, platform::kPlatformWin32Nt};
constexpr Version kNt4{4, 0, 1381, platform::kPlatformWin32Nt};
constexpr Version kXp{5, 1, 2600, platform::kPlatformWin32Nt};
constexpr Version kWin7{6, 1, 7601, platform::kPlatformWin32Nt};

void setVersion(const Version& v) {
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MajorVersion", v.major);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MinorVersion", v.minor);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "BuildNumber", v.build);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "PlatformId", v.platformId);
}

// Reduces a list to its port names so that a whole order can be compared in one assertion.
std::vector<std::string> portNames(const PortList& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.portName);
  return names;
}

class CandidatesTest : public test::HomeTest {};

// --- Older Windows: registry walks -------------------------------------

const Fixture kEnumPorts = {
    {Hive::LocalMachine, "Enum\\BIOS\\*PNP0501\\0D", "PORTNAME", std::string("COM1")},
    {Hive::LocalMachine, "Enum\\BIOS\\*PNP0501\\0D", "FRIENDLYNAME",
     std::string("Communications Port (COM1)")},
    {Hive::LocalMachine, "Enum\\BIOS\\*PNP0303\\0A", "PORTNAME",
     std::string("COM2")},  // not a port device
    {Hive::LocalMachine, "Enum\\QM118CR\\Modem\\0001", "PORTNAME", std::string("COM5")},
    {Hive::LocalMachine, "Enum\\QM118CR\\Modem\\0001", "CRUpperDeviceId",
     std::string("USB\\VID_1&PID_2\\0001")},
    {Hive::DynData, "Config Manager\\Enum\\C29A0A0", "HardWareKey",
     std::string("usb\\vid_1&pid_2\\0001")},
    {Hive::LocalMachine, "Enum\\QM2XXCR\\Modem\\0002", "PORTNAME",
     std::string("COM6")},  // not loaded
    {Hive::LocalMachine, "Enum\\QM2XXCR\\Modem\\0002", "CRUpperDeviceId",
     std::string("USB\\VID_1&PID_3\\0002")},
    {Hive::LocalMachine, "Enum\\QM117CR\\Modem\\0003", "PORTNAME", std::string("COM7")},
    {Hive::LocalMachine, "Enum\\QM117CR\\Modem\\0003", "CRUpperDeviceId",
     std::string("USB\\VID_1&PID_4\\0003")},
    {Hive::DynData, "Config Manager\\Enum\\C29A0A1", "HardWareKey",
     std::string("USB\\VID_1&PID_4\\0003")},
    // A second device on COM1 replaces the first entry.
    {Hive::LocalMachine, "Enum\\ACPI\\*PNP0500\\1", "PORTNAME", std::string("COM1")},
    {Hive::LocalMachine, "Enum\\ACPI\\*PNP0500\\1", "FRIENDLYNAME",
     std::string("ACPI Port (COM1)")},
    {Hive::LocalMachine, "Enum\\ROOT\\MDMGEN\\0000", "CLASS", std::string("Modem")},
    {Hive::LocalMachine, "Enum\\ROOT\\MDMGEN\\0000\\DEVICE PARAMETERS", "PORTNAME",
     std::string("COM4")},
    {Hive::LocalMachine, "Enum\\ROOT\\MDMGEN\\0001", "CLASSGUID",
     std::string("{4D36E96D-E325-11CE-BFC1-08002BE10318}")},
    {Hive::LocalMachine, "Enum\\ROOT\\MDMGEN\\0001", "PORTNAME", std::string("LPT1")},
};

// Expected outcome of kEnumPorts. COM2 sits under a device ID that is not a port, and COM6 has no
// matching HardWareKey in DynData, so both are left out. COM5 matches although its HardWareKey is
// lower case. COM4 is found through the CLASS value and its DEVICE PARAMETERS subkey. The LPT1
// entry is not listed. The later COM1 device keeps the first slot but brings its own friendly
// name.
TEST_F(CandidatesTest, Windows9xWalksTheEnumTree) {
  setVersion(kWin98SE);
  apply(kEnumPorts);
  PortList list;
  auto result = ListCandidatePorts(list, true, true);
  ASSERT_FALSE(result.failed()) << result.error;
  EXPECT_EQ(result.value, 0);
  ASSERT_EQ(portNames(list), (std::vector<std::string>{"COM1", "COM5", "COM7", "COM4"}));
  EXPECT_EQ(list[0], (PortInfo{"\\\\.\\COM1", "COM1", "ACPI Port (COM1)", false, ""}));
  // COM5 is marked as a modem and gets no friendly name, while COM4 gets its port name as its
  // friendly name.
  EXPECT_EQ(list[1], (PortInfo{"\\\\.\\COM5", "COM5", "", true, ""}));
  EXPECT_EQ(list[3], (PortInfo{"\\\\.\\COM4", "COM4", "COM4", false, ""}));

  // The music manager does not know the QM117CR driver.
  PortList music;
  // This call differs in the modem flag and in the driver set, and leaves only COM1 and COM5.
  ASSERT_FALSE(ListCandidatePorts(music, false, true, PhoneDrivers::MusicManager).failed());
  EXPECT_EQ(portNames(music), (std::vector<std::string>{"COM1", "COM5"}));
}

// Windows 95 with no Enum keys written makes the walk fail with this message rather than return an
// empty list.
TEST_F(CandidatesTest, Windows9xWithoutAnEnumTreeFails) {
  setVersion(kWin95);
  PortList list;
  auto result = ListCandidatePorts(list, true, true);
  EXPECT_EQ(result.error, "Could not read from HKLM\\Enum");
}

// Sixteen numbered ports plus both SerialComm values make eighteen: the COM1 value is appended
// again rather than merged, and COM21 comes last.
TEST_F(CandidatesTest, Nt4ListsTheFirstSixteenPortsAndSerialComm) {
  setVersion(kNt4);
  reg::writeString(Hive::LocalMachine, platform::kSerialCommKey, "\\Device\\Serial0", "COM1");
  reg::writeString(Hive::LocalMachine, platform::kSerialCommKey, "\\Device\\Serial9", "COM21");
  PortList list;
  ASSERT_FALSE(ListCandidatePorts(list, true, true).failed());
  ASSERT_EQ(list.size(), 18u);
  // With ports requested, entries carry only path and name; friendly name and description stay
  // empty.
  EXPECT_EQ(list[15], (PortInfo{"\\\\.\\COM16", "COM16", "", false, ""}));
  EXPECT_EQ(list[17], (PortInfo{"\\\\.\\COM21", "COM21", "", false, ""}));

  // Without ports the entries are filled in like any other list.
  PortList modemsOnly;
  ASSERT_FALSE(ListCandidatePorts(modemsOnly, true, false).failed());
  ASSERT_EQ(modemsOnly.size(), 18u);
  EXPECT_EQ(modemsOnly[0], (PortInfo{"\\\\.\\COM1", "COM1", "COM1", false, "COM1"}));
}

// The version key holds only an unrelated value, so the version cannot be read and the list fails
// with an error starting with this text.
TEST_F(CandidatesTest, AnUnreadableVersionFailsTheList) {
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "Unreadable", 1);
  PortList list;
  auto result = ListCandidatePorts(list, true, true);
  EXPECT_EQ(result.error.rfind("Could not get OS version. (err=", 0), 0u) << result.error;
}

// --- Bluetooth checks -----------------------------------------------------

const std::string kBth =
    "SYSTEM\\CurrentControlSet\\Enum\\BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}";
// Widcomm applications sit under the current user; each numbered subkey may carry a service GUID
// and a ComPortNumber.
const std::string kWidcomm = "SOFTWARE\\Widcomm\\BTConfig\\Applications";

// One row for IsBluetoothComPort: the version and registry state to set up, the port to ask about
// and the expected answer. The name becomes the test name.
struct ComPortCase {
  const char* name;
  Version version;
  Fixture fixture;
  int port;
  bool expected;
};

class IsBluetoothComPortTest : public test::HomeTest,
                               public ::testing::WithParamInterface<ComPortCase> {};

TEST_P(IsBluetoothComPortTest, Answers) {
  setVersion(GetParam().version);
  apply(GetParam().fixture);
  EXPECT_EQ(IsBluetoothComPort(GetParam().port), GetParam().expected);
}

// An XP stack entry with BTHMODEM as its active service; its port name is lower case and still
// matches port 7.
const Fixture kBthPort7 = {
    {Hive::LocalMachine, kBth + "\\7&1&0&001122334455_C00000000\\Control", "ActiveService",
     std::string("BTHMODEM")},
    {Hive::LocalMachine, kBth + "\\7&1&0&001122334455_C00000000\\Device Parameters", "PortName",
     std::string("com7")},
};
const Fixture kBthPort71 = {
    {Hive::LocalMachine, kBth + "\\7&1&0&001122334455_C00000000\\Control", "ActiveService",
     std::string("BTHMODEM")},
    {Hive::LocalMachine, kBth + "\\7&1&0&001122334455_C00000000\\Device Parameters", "PortName",
     std::string("COM71")},
};
// The same instance without the Control key, so there is no active service.
const Fixture kBthPortAbsent = {
    {Hive::LocalMachine, kBth + "\\7&1&0&001122334455_C00000000\\Device Parameters", "PortName",
     std::string("COM7")},
};
// Active BTHMODEM and PortName COM7, but under the instance name that the local-service case
// expects to be rejected.
const Fixture kBthLocalService = {
    {Hive::LocalMachine, kBth + "\\7&1&0&0000000000_00000000\\Control", "ActiveService",
     std::string("BTHMODEM")},
    {Hive::LocalMachine, kBth + "\\7&1&0&0000000000_00000000\\Device Parameters", "PortName",
     std::string("COM7")},
};
// The first application has the service GUID of kBth in upper case and a ComPortNumber with bits
// above the number, which still answers for port 8; the second application has another GUID.
const Fixture kWidcommPort8 = {
    {Hive::CurrentUser, kWidcomm + "\\0001", "GUID",
     std::string("{00001101-0000-1000-8000-00805F9B34FB}")},
    {Hive::CurrentUser, kWidcomm + "\\0001", "ComPortNumber", uint32_t{0x00010008}},
    {Hive::CurrentUser, kWidcomm + "\\0002", "GUID",
     std::string("{00001103-0000-1000-8000-00805F9B34FB}")},
    {Hive::CurrentUser, kWidcomm + "\\0002", "ComPortNumber", uint32_t{9}},
};

// The cases show that the match is on the whole number (7 is not 71, and 71 is not 7). The BTHENUM
// entry is not read on Windows 7, and there the Widcomm entry counts only for the serial service
// GUID.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsBluetoothComPortTest,
    ::testing::Values(ComPortCase{"XpStackPort", kXp, kBthPort7, 7, true},
                      ComPortCase{"XpLongerNumberIsOtherPort", kXp, kBthPort7, 71, false},
                      ComPortCase{"XpPortWithLongerNumber", kXp, kBthPort71, 7, false},
                      ComPortCase{"XpPortNotPresent", kXp, kBthPortAbsent, 7, false},
                      ComPortCase{"XpLocalServiceInstance", kXp, kBthLocalService, 7, false},
                      ComPortCase{"StackOnlyReadOnXp", kWin7, kBthPort7, 7, false},
                      ComPortCase{"WidcommSerialService", kWin7, kWidcommPort8, 8, true},
                      ComPortCase{"WidcommOtherService", kWin7, kWidcommPort8, 9, false},
                      ComPortCase{"NothingRegistered", kXp, {}, 7, false}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kRadioSymbolic =
    "\\??\\USB#Vid_0a12&Pid_0001#5&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string kRadioLink =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\"
    "##?#USB#Vid_0a12&Pid_0001#5&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\#\\Control";
const std::string kPhoneSymbolic =
    "\\??\\USB#Vid_0b1e&Pid_0002#6&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string kPhoneLink =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\"
    "##?#USB#Vid_0b1e&Pid_0002#6&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\#\\Control";

// One row for the USB link checks; the radio answer is a bool, the phone answer an int.
struct LinkCase {
  const char* name;
  Version version;
  Fixture fixture;
  bool radio;
  int phone;
};

class UsbLinkTest : public test::HomeTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UsbLinkTest, Answers) {
  setVersion(GetParam().version);
  apply(GetParam().fixture);
  EXPECT_EQ(FindUsbBluetoothRadio(), GetParam().radio);
  EXPECT_EQ(IsPhoneUsbLinked(), GetParam().phone);
}

// Both devices have a Linked value of 1. The radio keeps its SymbolicName under Device Parameters,
// the phone on its own key.
const Fixture kLinkedRadioAndPhone = {
    {Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1", "Mfg", std::string("Widcomm Inc.")},
    {Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1\\Device Parameters", "SymbolicName",
     kRadioSymbolic},
    {Hive::LocalMachine, kRadioLink, "Linked", uint32_t{1}},
    {Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "DeviceDesc",
     std::string("Tavo Mobile Composite USB Device")},
    {Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "SymbolicName", kPhoneSymbolic},
    {Hive::LocalMachine, kPhoneLink, "Linked", uint32_t{1}},
};
// The radio's Linked value is 0 and the phone has no link key at all, so both checks answer no.
const Fixture kUnlinked = {
    {Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1", "DeviceDesc",
     std::string("Generic Bluetooth Radio")},
    {Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1", "SymbolicName", kRadioSymbolic},
    {Hive::LocalMachine, kRadioLink, "Linked", uint32_t{0}},
    {Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "Mfg", std::string("Orin Electronics")},
    {Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "SymbolicName", kPhoneSymbolic},
};

// Windows 98 SE (4.10, build 2222) and Me (4.90) on the 9x platform answer yes, and a 98 SE build
// with extra high bits still passes. The first 98 build, NT with 4.10, XP and 95 all answer no,
// even with linked devices.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbLinkTest,
    ::testing::Values(LinkCase{"Win98SELinked", kWin98SE, kLinkedRadioAndPhone, true, 1},
                      LinkCase{"Win98SEUnlinked", kWin98SE, kUnlinked, false, 0},
                      LinkCase{"WindowsMe", kWinMe, kLinkedRadioAndPhone, true, 1},
                      LinkCase{"Win98SEBuildInLow16Bits", kWin98SEHighBuild, kLinkedRadioAndPhone,
                               true, 1},
                      LinkCase{"Win98FirstEdition", kWin98, kLinkedRadioAndPhone, false, 0},
                      LinkCase{"NtFamily4_10", kNt4_10, kLinkedRadioAndPhone, false, 0},
                      LinkCase{"OnlyOn98SEAndMe", kXp, kLinkedRadioAndPhone, false, 0},
                      LinkCase{"Win95IsNot98SE", kWin95, kLinkedRadioAndPhone, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Fix-ups of older Bluetooth stacks ------------------------------------

const PortInfo kModemEntry{"\\\\.\\COM3", "COM3", "Standard 56000 bps Modem", false, "Modem"};
// Lower-case bluetooth in its friendly name; the BlueLet cases drop it, and the Widcomm case
// overwrites it.
const PortInfo kLowerBluetooth{"\\\\.\\COM8", "COM8", "bluetooth modem (COM8)", false, "x"};

// Each case runs AddOldBluetoothPorts on the before list, then FixToshibaPorts, and compares with
// the after list; oldPortsResult is what the first call returns.
struct FixUpCase {
  const char* name;
  Version version;
  Fixture fixture;
  PortList before;
  int oldPortsResult;
  PortList after;
};

class BluetoothFixUpTest : public test::HomeTest,
                           public ::testing::WithParamInterface<FixUpCase> {};

TEST_P(BluetoothFixUpTest, AddOldPortsThenFixToshiba) {
  setVersion(GetParam().version);
  apply(GetParam().fixture);
  PortList list = GetParam().before;
  EXPECT_EQ(AddOldBluetoothPorts(list), GetParam().oldPortsResult);
  FixToshibaPorts(list);
  EXPECT_EQ(list, GetParam().after);
}

// Port 5 carries bits above the number, port 8 matches an entry already listed, and the third
// application has no port number and adds nothing.
const Fixture kWidcommApps = {
    {Hive::CurrentUser, kWidcomm + "\\0001", "ComPortNumber", uint32_t{0x00010005}},
    {Hive::CurrentUser, kWidcomm + "\\0002", "ComPortNumber", uint32_t{8}},
    {Hive::CurrentUser, kWidcomm + "\\0003", "GUID", std::string("no port number")},
};
// Two Ports-class devices whose ClassGUID differs only in letter case; only the BlueLet one
// becomes a Bluetooth Serial Port entry.
const Fixture kBlueletPort = {
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0000", "ClassGUID",
     std::string("{4d36e978-e325-11ce-bfc1-08002be10318}")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0000", "PORTNAME", std::string("COM9")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0000", "FRIENDLYNAME",
     std::string("BlueLet Serial (COM9)")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0000", "DeviceDesc", std::string("Virtual port")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0001", "ClassGUID",
     std::string("{4D36E978-E325-11CE-BFC1-08002BE10318}")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0001", "PORTNAME", std::string("COM10")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0001", "FRIENDLYNAME",
     std::string("Other Serial (COM10)")},
    {Hive::LocalMachine, "Enum\\Root\\Ports\\0001", "DeviceDesc", std::string("Virtual port")},
};
// Adds a plain Widcomm port 5 to a fixture, so both stacks appear in one case.
Fixture withWidcommPort5(Fixture fixture) {
  fixture.push_back({Hive::CurrentUser, kWidcomm + "\\0001", "ComPortNumber", uint32_t{5}});
  return fixture;
}
const Fixture kWidcommPort5AndBluelet = withWidcommPort5(kBlueletPort);
// The AppName bluetoothsettings under subkey 11 marks COM11; subkey 12 has another name and its
// port is left alone.
const Fixture kToshiba = {
    {Hive::CurrentUser, "Software\\Toshiba\\BluetoothStack\\V1.0\\SDDB\\COMMInfo\\11", "AppName",
     std::string("bluetoothsettings")},
    {Hive::CurrentUser, "Software\\Toshiba\\BluetoothStack\\V1.0\\SDDB\\COMMInfo\\12", "AppName",
     std::string("Other")},
};
const PortInfo kToshiba11{"\\\\.\\COM11", "COM11", "Toshiba BT Port (COM11)", false,
                          "Toshiba BT Port"};
const PortInfo kToshiba12{"\\\\.\\COM12", "COM12", "Toshiba BT Port (COM12)", false,
                          "Toshiba BT Port"};

// Widcomm ports either overwrite an existing entry (COM8) or are appended (COM5), and the call
// returns 0. A BlueLet port drops the entries with lower-case bluetooth, appends itself and
// returns 1. On Windows 7 the old-stack pass changes nothing, while the Toshiba pass still
// rewrites COM11 in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, BluetoothFixUpTest,
    ::testing::Values(
        FixUpCase{"WidcommPortsOverwriteOrAppend",
                  kWin98SE,
                  kWidcommApps,
                  {kModemEntry, kLowerBluetooth},
                  0,
                  {kModemEntry,
                   {"", "COM8", "Bluetooth(COM8)", false, "Bluetooth"},
                   {"", "COM5", "Bluetooth(COM5)", false, "Bluetooth"}}},
        FixUpCase{"BlueletPortDropsBluetoothEntries",
                  kWin98SE,
                  kBlueletPort,
                  {kModemEntry, kLowerBluetooth},
                  1,
                  {kModemEntry, {"", "COM9", "Bluetooth(COM9)", false, "Bluetooth Serial Port"}}},
        FixUpCase{"BlueletDropsOnlyLowerCaseBluetooth",
                  kWin98SE,
                  kWidcommPort5AndBluelet,
                  {kModemEntry, kLowerBluetooth},
                  1,
                  {kModemEntry,
                   {"", "COM5", "Bluetooth(COM5)", false, "Bluetooth"},
                   {"", "COM9", "Bluetooth(COM9)", false, "Bluetooth Serial Port"}}},
        FixUpCase{"OldStacksOnlyBefore2000", kWin7, kWidcommApps, {kModemEntry}, 0, {kModemEntry}},
        FixUpCase{"ToshibaPortBecomesBluetooth",
                  kWin7,
                  kToshiba,
                  {kModemEntry, kToshiba11, kToshiba12},
                  0,
                  {kModemEntry,
                   {"", "COM11", "Bluetooth(COM11)", false, "Bluetooth Serial Port"},
                   kToshiba12}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Windows 2000 and later: device setup ---------------------------------

// Plugs a port into the device layer and gives its COM name.
std::string plug(platform::DeviceRole role, const Pty& pty, const std::string& name,
                 const std::string& description) {
  std::string com;
  // Every port is plugged with the same last field, USB 2-1. On failure the test is marked failed
  // and the returned name is empty.
  EXPECT_TRUE(platform::plugVirtualDevice({role, pty.path(), name, description, "USB 2-1"}, &com));
  return com;
}

// No version is set and no device is plugged, so only the given entries remain. Bluetooth Link
// (COM7) becomes Bluetooth Link, while Port (A) x (COM8) and (COM10) are kept whole. An empty
// friendly name becomes the port name, and so does its description.
TEST_F(CandidatesTest, FillInCutsTheComNameOnlyWhenItEndsTheFriendlyName) {
  // The fill-in covers every entry of the list, also those already in it.
  PortList list = {{"", "COM7", "Bluetooth Link (COM7)", false, ""},
                   {"", "COM8", "Port (A) x (COM8)", false, ""},
                   {"", "COM9", "", false, ""},
                   {"", "COM10", " (COM10)", false, ""}};
  auto result = ListCandidatePorts(list, true, true);
  ASSERT_FALSE(result.failed()) << result.error;
  EXPECT_EQ(result.value, 0);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].description, "Bluetooth Link");
  EXPECT_EQ(list[1].description, "Port (A) x (COM8)");
  EXPECT_EQ(list[2].friendlyName, "COM9");
  EXPECT_EQ(list[2].description, "COM9");
  EXPECT_EQ(list[3].description, " (COM10)");
}

TEST_F(CandidatesTest, ModemsThenPortsThenTheBluetoothPass) {
  // A modem first, then three serial ports; of these, the generic one is expected to vanish from
  // the list.
  Pty modem, serial, generic, bluetooth;
  const std::string modemCom =
      plug(platform::DeviceRole::Modem, modem, "Phone USB WMC Data Modem", "Data Modem");
  const std::string serialCom =
      plug(platform::DeviceRole::SerialPort, serial, "USB Serial", "USB Serial");
  const std::string genericCom =
      plug(platform::DeviceRole::SerialPort, generic, "Generic BlueTooth COM", "Generic");
  const std::string btCom = plug(platform::DeviceRole::SerialPort, bluetooth,
                                 "Standard Serial over Bluetooth link", "Bluetooth Serial Port");
  PortList list;
  auto result = ListCandidatePorts(list, true, true);
  ASSERT_FALSE(result.failed()) << result.error;
  EXPECT_EQ(result.value, 1);
  // The stack's port replaces every entry that calls itself Bluetooth and
  // comes last.
  EXPECT_EQ(portNames(list), (std::vector<std::string>{modemCom, serialCom, btCom}));
  // The modem entry holds the pty path, the friendly name with the COM name appended, the modem
  // flag, the device's description, and a last field naming the test process.
  EXPECT_EQ(list[0],
            (PortInfo{modem.path(), modemCom, "Phone USB WMC Data Modem (" + modemCom + ")", true,
                      "Data Modem", "virtual device " + std::to_string(getpid())}));
  EXPECT_EQ(list[2].friendlyName, "Standard Serial over Bluetooth link (" + btCom + ")");
  (void)genericCom;

  PortList portsOnly;
  // With modems off, the modem entry goes and the rest keep their order.
  ASSERT_FALSE(ListCandidatePorts(portsOnly, false, true).failed());
  EXPECT_EQ(portNames(portsOnly), (std::vector<std::string>{serialCom, btCom}));
}

TEST_F(CandidatesTest, AFailedDeviceListEndsTheListWithItsMessage) {
  // A plain file where the devices folder should be makes the device query fail, and both calls
  // report the SetupDiGetClassDevs error text.
  test::writeFile((platform::runtimeDir() / "devices").string(), "not a folder");
  PortList list;
  auto result = ListCandidatePorts(list, true, true);
  EXPECT_EQ(result.error.rfind("SetupDiGetClassDevs failed. (err=", 0), 0u) << result.error;
  EXPECT_EQ(ListUsbDevices(list).rfind("SetupDiGetClassDevs failed. (err=", 0), 0u);
}

// Devices are plugged in this order. The lower-case dongle does not stop the walk; Generic
// Bluetooth Radio is listed and ends it, so Later Device never appears.
TEST_F(CandidatesTest, UsbDevicesAreListedUpToTheFirstBluetoothOne) {
  // Only "Bluetooth" in this letter case ends the walk.
  for (const char* description :
       {"Composite Device", "usb bluetooth dongle", "Generic Bluetooth Radio", "Later Device"})
    ASSERT_TRUE(platform::plugVirtualDevice(
        {platform::DeviceRole::UsbDevice, description, "", description, "USB"}));
  PortList list;
  EXPECT_EQ(ListUsbDevices(list), "");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].description, "Generic Bluetooth Radio");
  EXPECT_EQ(list[2].portName, "");
  EXPECT_FALSE(list[2].friendlyName.empty());  // the driver key
}

}  // namespace
}  // namespace orin::connlib::discovery
