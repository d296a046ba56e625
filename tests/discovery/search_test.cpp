// The device search against virtual phones on real pseudo-terminals.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "LinkCore.h"
#include "child_process.h"
#include "orin/connlib/discovery.h"
#include "orin/connlib/phone_rules.h"
#include "orin/platform/devices.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "orin/platform/version.h"
#include "test_home.h"
#include "test_lines.h"

namespace orin::connlib {
namespace {

namespace reg = platform::registry;
using platform::Hive;

// orin-virtual-phone with a link, plugged in and ready: its ports' COM
// names and device paths in the order it prints them.
class LinkedPhone {
 public:
  // Reads one line per expected port. On end of output it stops early, so ready() can be true with
  // fewer ports than asked for. com() and path() use at(), so an index past what was read throws.
  LinkedPhone(std::vector<std::string> args, size_t portCount)
      : process_(command(std::move(args))) {
    for (size_t i = 0; i < portCount; ++i) {
      auto line = process_.readLine();
      if (!line) return;
      std::istringstream words(*line);
      std::string com, path;
      words >> com >> path;
      coms_.push_back(com);
      paths_.push_back(path);
    }
  }
  bool ready() const { return !coms_.empty(); }
  const std::string& com(size_t i) const { return coms_.at(i); }
  const std::string& path(size_t i) const { return paths_.at(i); }
  pid_t pid() const { return process_.pid(); }

 private:
  // Puts the phone program's path in front of the caller's arguments to form the command line.
  static std::vector<std::string> command(std::vector<std::string> args) {
    args.insert(args.begin(), test::program("orin-virtual-phone"));
    return args;
  }
  test::ChildProcess process_;
  std::vector<std::string> coms_, paths_;
};

// Plain-string copy of a found record, so whole lists can be compared with ==.
struct Found {
  int32_t transport;
  std::string device, port, modem, phone, imei;
  bool operator==(const Found&) const = default;
};

// A record field may fill its array with no NUL, and strnlen keeps the copy within N. A 15-digit
// IMEI in a 16-byte field yields 15 characters.
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

Found found(const ConnCommData& r) {
  return {r.transport, text(r.device), text(r.port), text(r.modem), text(r.phone), text(r.imei)};
}

struct Search {
  SearchOutcome outcome;
  std::vector<Found> records;
};

// Runs SearchPhones and gathers each reported record through the callback, in the order reported.
Search search(int kind) {
  Search s;
  s.outcome = SearchPhones(kind, [&](const ConnCommData& r) { s.records.push_back(found(r)); });
  return s;
}

class SearchTest : public test::HomeTest {};

// The phone prints two ports. The expected record puts the second printed COM name as its port and
// the first as its modem. ProductDir points at the test home before the library is loaded through
// its exported entry.
TEST_F(SearchTest, UsbPhoneIsOneRecordOnItsObexPortThroughLinkCore) {
  LinkedPhone phone({"--link", "usb", "--model", "TAVO M100", "--imei", "356938035643809"}, 2);
  ASSERT_TRUE(phone.ready());
  reg::writeString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir",
                   home().path().string());
  auto module = platform::LoadLibrary(test::binDir() + "/LinkCore.dll");
  ASSERT_NE(module, nullptr);
  auto select = reinterpret_cast<PFN_Conn_SelectDeviceEnable>(
      platform::GetProcAddress(module, "Conn_SelectDeviceEnable"));
  ASSERT_NE(select, nullptr);

  std::vector<Found> records;
  // The list carries an opaque context pointer and a callback, and the callback casts that pointer
  // back to the records vector.
  ConnDeviceList list{&records, [](void* context, const ConnCommData* record) {
                        static_cast<std::vector<Found>*>(context)->push_back(found(*record));
                      }};
  EXPECT_EQ(select(CONN_KIND_USB, &list), 1);
  EXPECT_EQ(
      records,
      (std::vector<Found>{{0, "USB", phone.com(1), phone.com(0), "TAVO M100", "356938035643809"}}));

  // Not a Bluetooth phone, and a list the library cannot append to finds nothing.
  records.clear();
  // The USB phone gives nothing to a Bluetooth search, and its result differs from the result of a
  // search that finds something.
  EXPECT_EQ(select(CONN_KIND_BLUETOOTH, &list), 2);
  EXPECT_TRUE(records.empty());
  // With a null list, the search gives the same result as when nothing is found.
  EXPECT_EQ(select(CONN_KIND_USB, nullptr), 2);
  platform::FreeLibrary(module);
}

// The typical road: the phone is plugged in, the search finds it, its record
// is written as the wizard writes it, and the launcher's check finds the
// phone connected.
struct RoadCase {
  const char* name;
  std::vector<std::string> args;
  size_t ports;
};

class TypicalRoadTest : public test::HomeTest, public ::testing::WithParamInterface<RoadCase> {};

// The IMEI flag always comes first, and then each case's own link arguments are added after it.
TEST_P(TypicalRoadTest, SearchRecordAndCheckEndConnected) {
  const RoadCase& c = GetParam();
  std::vector<std::string> args = {"--imei", "356938035643809"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  LinkedPhone phone(args, c.ports);
  ASSERT_TRUE(phone.ready());
  test::LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  reg::writeString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir",
                   home().path().string());
  auto module = platform::LoadLibrary(test::binDir() + "/LinkCore.dll");
  ASSERT_NE(module, nullptr);
  auto select = reinterpret_cast<PFN_Conn_SelectDeviceEnable>(
      platform::GetProcAddress(module, "Conn_SelectDeviceEnable"));
  auto write = reinterpret_cast<PFN_Conn_WriteConnData>(
      platform::GetProcAddress(module, "Conn_WriteConnData"));
  auto check = reinterpret_cast<PFN_Conn_RecordArg>(
      platform::GetProcAddress(module, "Conn_IsEnableConnected"));
  ASSERT_TRUE(select && write && check);

  std::vector<ConnCommData> records;
  ConnDeviceList list{&records, [](void* context, const ConnCommData* record) {
                        static_cast<std::vector<ConnCommData>*>(context)->push_back(*record);
                      }};
  ASSERT_EQ(select(CONN_KIND_USB, &list), 1);
  ASSERT_EQ(records.size(), 1u);
  const ConnCommData& found = records[0];
  EXPECT_STREQ(found.imei, "356938035643809");
  // The transport written depends on whether the found model is in the model table, and is one of
  // two fixed strings.
  const std::string transport = IsModelTablePhone(found.phone) ? "21" : "11";
  write(found.phone, CONN_KEY_PHONE);
  write(found.port, CONN_KEY_PORT);
  write(found.device, CONN_KEY_DEVICE);
  write(transport.c_str(), CONN_KEY_TRANS);
  write(found.imei, CONN_KEY_IMEI);
  // The modem key is written only when the record has a non-empty modem name. A Bluetooth-style
  // record has an empty one.
  if (found.modem[0]) write(found.modem, CONN_KEY_MODEM);

  ConnCommData checked{};
  // The check must succeed, and the launcher window must have received exactly one message, the
  // USB connected one.
  EXPECT_EQ(check(&checked), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_CONNECTED_USB});
  platform::FreeLibrary(module);
}

// Each case's name field becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Phones, TypicalRoadTest,
    ::testing::Values(
        RoadCase{"OrdinaryPhoneOnItsObexPort", {"--link", "usb"}, 2},
        RoadCase{"ModelTablePhoneOnItsModemPort", {"--link", "usb", "--model", "TAVO QM201"}, 2},
        RoadCase{"PhoneWithOnlyAModemPort", {"--link", "usb-modem"}, 1},
        RoadCase{"PhoneEchoingTheZeroByte", {"--link", "usb", "--fault", "nulecho"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A phone whose USB descriptors do not spell its driver's words is found
// once the phone names table installed with the suite names its ports.
TEST_F(SearchTest, PhoneNamedByItsDescriptorsIsFoundThroughTheInstalledNamesTable) {
  // This phone's ports carry only descriptor names, so before the table is installed the search
  // finds nothing.
  LinkedPhone phone({"--link", "usb", "--usb-names", "descriptors"}, 2);
  ASSERT_TRUE(phone.ready());
  EXPECT_EQ(search(CONN_KIND_USB).outcome.result, 2);

  const auto base = test::placeShippedPhoneNames(home());
  reg::writeString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "BasePath", base.string());
  const Search found = search(CONN_KIND_USB);
  EXPECT_EQ(found.outcome.result, 1);
  ASSERT_EQ(found.records.size(), 1u);
  // Once the table names them, the record's port is the second printed port and its modem the
  // first, as with an ordinarily named phone.
  EXPECT_EQ(found.records[0].port, phone.com(1));
  EXPECT_EQ(found.records[0].modem, phone.com(0));
}

TEST_F(SearchTest, TwoPhonesAreTwoRecordsEachWithItsOwnImeiAndObexPort) {
  // Two phones plugged one after the other must come back as two records, in plug order, each with
  // its own IMEI and ports.
  LinkedPhone first({"--link", "usb", "--imei", "111111111111111"}, 2);
  ASSERT_TRUE(first.ready());
  LinkedPhone second({"--link", "usb", "--imei", "222222222222222"}, 2);
  ASSERT_TRUE(second.ready());
  auto s = search(CONN_KIND_USB);
  EXPECT_EQ(s.outcome.result, 1);
  EXPECT_EQ(s.records,
            (std::vector<Found>{
                {0, "USB", first.com(1), first.com(0), "TAVO M100", "111111111111111"},
                {0, "USB", second.com(1), second.com(0), "TAVO M100", "222222222222222"}}));
}

// Two answering ports of one device (here: both plugged in by the test)
// share one IMEI query.
TEST_F(SearchTest, TwoAnsweringPortsOfOneDeviceShareOneImeiQuery) {
  // Both recording lines give the same reply and are plugged as modems at the same location, "USB
  // 1-1". The search still reports both, but across both lines the IMEI command must have been
  // written only once.
  test::RecordingLine a("\r\nTAVO M100\r\nOK\r\n", 3), b("\r\nTAVO M100\r\nOK\r\n", 3);
  ASSERT_TRUE(a.ready() && b.ready());
  for (const auto* line : {&a, &b}) {
    // Turns each line's COM name into its terminal path. If it cannot be resolved, the empty path
    // is plugged and the plug assertion decides.
    const std::string path = platform::resolvePortName(line->portName()).value_or("");
    ASSERT_TRUE(platform::plugVirtualDevice(
        {platform::DeviceRole::Modem, path, "TAVO Mobile USB Modem", "x", "USB 1-1"}));
  }
  auto s = search(CONN_KIND_USB);
  EXPECT_EQ(s.records.size(), 2u);
  auto commands = a.commands();
  for (const auto& command : b.commands()) commands.push_back(command);
  // The commands of both lines are merged before counting.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT%IMEI\r"), 1);
}

TEST_F(SearchTest, BluetoothPhoneIsFoundOnlyByABluetoothSearch) {
  LinkedPhone phone({"--link", "bluetooth", "--model", "TAVO QM201", "--imei", "356938035643809"},
                    1);
  ASSERT_TRUE(phone.ready());
  // Only a Bluetooth search finds the Bluetooth phone. Its record has an empty modem field and
  // "Bluetooth" as its device.
  auto bluetooth = search(CONN_KIND_BLUETOOTH);
  EXPECT_EQ(bluetooth.outcome.result, 1);
  EXPECT_EQ(
      bluetooth.records,
      (std::vector<Found>{{0, "Bluetooth", phone.com(0), "", "TAVO QM201", "356938035643809"}}));
  auto usb = search(CONN_KIND_USB);
  EXPECT_EQ(usb.outcome.result, 2);
  EXPECT_TRUE(usb.records.empty());
}

// Reaches the phone only through registry entries. The version values select the older path. An
// enum entry gives Mfg and SymbolicName, and the device-class link is marked Linked. A per-user
// application entry holds a GUID and the phone's port number.
TEST_F(SearchTest, OlderWindowsFindTheBluetoothPhoneThroughItsStackKeys) {
  test::PhoneProcess phone({"--imei", "356938035643809"});
  ASSERT_TRUE(phone.ready());
  const std::string radio =
      "\\??\\USB#Vid_0a12&Pid_0001#5&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  const std::string link =
      "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\"
      "##?#USB#Vid_0a12&Pid_0001#5&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\#\\Control";
  const std::string app = "SOFTWARE\\Widcomm\\BTConfig\\Applications\\0001";
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MajorVersion", 4);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MinorVersion", 10);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "BuildNumber", 2222);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "PlatformId",
                  platform::kPlatformWin32Windows);
  reg::writeString(Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1", "Mfg", "Widcomm");
  reg::writeString(Hive::LocalMachine, "Enum\\USB\\VID_0A12\\5&1", "SymbolicName", radio);
  reg::writeDword(Hive::LocalMachine, link, "Linked", 1);
  reg::writeString(Hive::CurrentUser, app, "GUID", "{00001101-0000-1000-8000-00805F9B34FB}");
  // The port number ties the application entry to the phone's terminal.
  reg::writeDword(Hive::CurrentUser, app, "ComPortNumber",
                  static_cast<uint32_t>(phone.portNumber()));

  auto s = search(CONN_KIND_BLUETOOTH);
  EXPECT_EQ(s.outcome.result, 1);
  EXPECT_EQ(
      s.records,
      (std::vector<Found>{{0, "Bluetooth", phone.portName(), "", "TAVO M100", "356938035643809"}}));
}

// The port's PORTNAME is the phone's own port, and its CRUpperDeviceId matches the HardWareKey
// under DynData. The same port therefore appears as both port and modem in the record.
TEST_F(SearchTest, WindowsMeFindsTheUsbPhoneThroughItsDriverKeys) {
  test::PhoneProcess phone({"--imei", "356938035643809"});
  ASSERT_TRUE(phone.ready());
  const std::string symbolic =
      "\\??\\USB#Vid_0b1e&Pid_0002#6&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  const std::string link =
      "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\"
      "##?#USB#Vid_0b1e&Pid_0002#6&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\\#\\Control";
  const std::string port = "Enum\\QM118CR\\Modem\\0001";
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MajorVersion", 4);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "MinorVersion", 90);
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "PlatformId",
                  platform::kPlatformWin32Windows);
  reg::writeString(Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "Mfg", "Orin Electronics");
  reg::writeString(Hive::LocalMachine, "Enum\\USB\\VID_0B1E\\6&2", "SymbolicName", symbolic);
  reg::writeString(Hive::LocalMachine, port, "PORTNAME", phone.portName());
  reg::writeString(Hive::LocalMachine, port, "FRIENDLYNAME", "TAVO Mobile USB WMC Data Modem");
  reg::writeString(Hive::LocalMachine, port, "CRUpperDeviceId", "USB\\VID_0B1E&PID_0002\\0001");
  reg::writeString(Hive::DynData, "Config Manager\\Enum\\C29A0A0", "HardWareKey",
                   "USB\\VID_0B1E&PID_0002\\0001");

  // Until the phone's USB interface is linked nothing is searched.
  EXPECT_EQ(search(CONN_KIND_USB).outcome.result, 2);
  // Once Linked is set, the same keys lead to the phone.
  reg::writeDword(Hive::LocalMachine, link, "Linked", 1);
  auto s = search(CONN_KIND_USB);
  EXPECT_EQ(s.outcome.result, 1);
  EXPECT_EQ(s.records, (std::vector<Found>{{0, "USB", phone.portName(), phone.portName(),
                                            "TAVO M100", "356938035643809"}}));
}

// Which plugged-in ports a search probes: each port is a recording line
// that shows every command written to it.
struct ProbeCase {
  const char* name;
  platform::DeviceRole role;
  const char* friendlyName;
  const char* description;
  int kind;
  bool probed;
};

class ProbeSelectionTest : public test::HomeTest,
                           public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeSelectionTest, ProbesOnlyMatchingPorts) {
  const ProbeCase& c = GetParam();
  test::RecordingLine line("\r\nTAVO M100\r\nOK\r\n", 3);
  ASSERT_TRUE(line.ready());
  const std::string path = platform::resolvePortName(line.portName()).value_or("");
  ASSERT_TRUE(
      platform::plugVirtualDevice({c.role, path, c.friendlyName, c.description, "USB 1-1"}));
  // A radio device is plugged in every case, so a Bluetooth radio is present whatever the search
  // kind.
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::UsbDevice, "radio", "", "Generic Bluetooth Radio", "USB"}));
  search(c.kind);
  const auto commands = line.commands();
  // Counting exactly one also fails a port that was queried twice.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+GMM\r") == 1, c.probed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeSelectionTest,
    ::testing::Values(
        ProbeCase{"PhoneUsbPortWithoutModem", platform::DeviceRole::SerialPort,
                  "TAVO Mobile USB Port", "x", 1, false},
        ProbeCase{"PhoneUsbModem", platform::DeviceRole::Modem, "TAVO Mobile USB Modem", "x", 1,
                  true},
        ProbeCase{"CdmaUsbModem", platform::DeviceRole::Modem, "Tavo CDMA USB Modem", "x", 1, true},
        ProbeCase{"OtherUsbModem", platform::DeviceRole::Modem, "Acme USB Modem", "x", 1, false},
        ProbeCase{"UsbModemOnBluetoothSearch", platform::DeviceRole::Modem, "TAVO Mobile USB Modem",
                  "x", 2, false},
        ProbeCase{"InfraredModem", platform::DeviceRole::Modem, "Standard Modem over IR link", "x",
                  3, true},
        ProbeCase{"InfraredOnUsbSearch", platform::DeviceRole::Modem, "Standard Modem over IR link",
                  "x", 1, false},
        ProbeCase{"BluetoothSerialPort", platform::DeviceRole::SerialPort,
                  "Standard Serial over Bluetooth link", "Bluetooth Serial Port", 2, true},
        ProbeCase{"BluetoothNameOnly", platform::DeviceRole::SerialPort, "Bluetooth Thing", "Other",
                  2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A Toshiba stack's port is taken as a Bluetooth port only when no other
// stack reported one: a Bluetooth serial device (that refuses the probe)
// keeps the Toshiba port out of the search.
class ToshibaPortTest : public test::HomeTest, public ::testing::WithParamInterface<bool> {};

// Plugs the phone's terminal as that stack's port and registers it under the stack's COMMInfo key.
// With the parameter set, a second Bluetooth serial port whose line answers ERROR is also plugged.
// Its presence must keep the stack's port out of the search, so nothing is found. Alone, the phone
// is found.
TEST_P(ToshibaPortTest, IsFixedUpOnlyWithoutOtherBluetoothPorts) {
  const bool otherStackPort = GetParam();
  test::PhoneProcess phone({"--imei", "356938035643809"});
  ASSERT_TRUE(phone.ready());
  const std::string path = platform::resolvePortName(phone.portName()).value_or("");
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::SerialPort, path, "Toshiba BT Port", "toshiba bt port", "BT"}));
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::UsbDevice, "radio", "", "Generic Bluetooth Radio", "USB"}));
  reg::writeString(Hive::CurrentUser,
                   "Software\\Toshiba\\BluetoothStack\\V1.0\\SDDB\\COMMInfo\\" +
                       std::to_string(phone.portNumber()),
                   "AppName", "BluetoothSettings");
  // The refusing line is always opened, but it is plugged only in the WithOtherStackPort case.
  test::RecordingLine refusing("\r\nERROR\r\n", 3);
  ASSERT_TRUE(refusing.ready());
  if (otherStackPort) {
    const std::string other = platform::resolvePortName(refusing.portName()).value_or("");
    ASSERT_TRUE(platform::plugVirtualDevice({platform::DeviceRole::SerialPort, other,
                                             "Standard Serial over Bluetooth link",
                                             "Bluetooth Serial Port", "BT"}));
  }
  auto s = search(CONN_KIND_BLUETOOTH);
  if (otherStackPort) {
    EXPECT_EQ(s.outcome.result, 2);
    EXPECT_TRUE(s.records.empty());
  } else {
    EXPECT_EQ(s.outcome.result, 1);
    EXPECT_EQ(s.records, (std::vector<Found>{{0, "Bluetooth", phone.portName(), "", "TAVO M100",
                                              "356938035643809"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ToshibaPortTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "WithOtherStackPort" : "Alone";
});

TEST_F(SearchTest, InfraredSearchProbesButFindsNothing) {
  // The infrared port is probed, but an infrared search is expected to report nothing even though
  // the phone answers.
  test::PhoneProcess phone;
  ASSERT_TRUE(phone.ready());
  const std::string path = platform::resolvePortName(phone.portName()).value_or("");
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::Modem, path, "Standard Modem over IR link", "IR", "IR"}));
  auto s = search(CONN_KIND_IRDA);
  EXPECT_EQ(s.outcome.result, 2);
  EXPECT_TRUE(s.records.empty());
}

TEST_F(SearchTest, BusyPortIsReportedWithItsHolder) {
  // The busy fault keeps the phone's first port held. The outcome must name that port, its device
  // path, and the phone process as the only holder.
  LinkedPhone phone({"--link", "usb", "--fault", "busy"}, 2);
  ASSERT_TRUE(phone.ready());
  auto s = search(CONN_KIND_USB);
  EXPECT_EQ(s.outcome.result, 2);
  ASSERT_EQ(s.outcome.busyPorts.size(), 1u);
  const BusyPort& busy = s.outcome.busyPorts[0];
  EXPECT_EQ(busy.portText, phone.com(0));
  EXPECT_EQ(busy.diagnosis.devicePath, phone.path(0));
  EXPECT_EQ(busy.diagnosis.reason, platform::PortAccessDiagnosis::Reason::HeldByProcesses);
  ASSERT_EQ(busy.diagnosis.holders.size(), 1u);
  EXPECT_EQ(busy.diagnosis.holders[0].first, phone.pid());
  // The holder's second field is expected to contain the program name.
  EXPECT_NE(busy.diagnosis.holders[0].second.find("orin-virtual-phone"), std::string::npos);
}

TEST_F(SearchTest, ScanErrorsEndTheSearchInAnOrderlyWay) {
  // An unreadable version value ends the USB and infrared searches with result 0. A kind of 7,
  // which matches none of the search kinds used here, gives 2.
  reg::writeDword(Hive::LocalMachine, platform::kVersionKey, "Unreadable", 1);
  EXPECT_EQ(search(CONN_KIND_USB).outcome.result, 0);
  EXPECT_EQ(search(CONN_KIND_IRDA).outcome.result, 0);
  EXPECT_EQ(search(7).outcome.result, 2);

  reg::deleteValue(Hive::LocalMachine, platform::kVersionKey, "Unreadable");
  // Once the version value is removed, the devices folder is replaced by a file. The USB scan then
  // fails with one recorded error, which is also written to the debug log under the library's
  // prefix.
  test::writeFile((platform::runtimeDir() / "devices").string(), "not a folder");
  auto usb = search(CONN_KIND_USB);
  EXPECT_EQ(usb.outcome.result, 2);
  ASSERT_EQ(usb.outcome.usbScanErrors.size(), 1u);
  // rfind with a start position of 0 tests whether the error text begins with the given prefix.
  EXPECT_EQ(usb.outcome.usbScanErrors[0].rfind("SetupDiGetClassDevs failed. (err=", 0), 0u);
  EXPECT_NE(debugLog().find("[LINKCORE] SetupDiGetClassDevs failed. (err="), std::string::npos);
  auto bluetooth = search(CONN_KIND_BLUETOOTH);
  EXPECT_EQ(bluetooth.outcome.result, 2);
  // A Bluetooth search also records one USB scan error, so it runs the same failing scan.
  EXPECT_EQ(bluetooth.outcome.usbScanErrors.size(), 1u);
}

TEST_F(SearchTest, MusicManagerListsAnsweringUsbPortsAndBluetoothPorts) {
  LinkedPhone usb({"--link", "usb"}, 2);
  ASSERT_TRUE(usb.ready());
  // The USB phone's two answering ports are listed in the order it printed them. The Bluetooth
  // list stays empty until a Bluetooth phone is plugged.
  EXPECT_EQ(ListMusicManagerPorts(CONN_KIND_USB),
            (std::vector<std::string>{usb.com(0), usb.com(1)}));
  EXPECT_TRUE(ListMusicManagerPorts(CONN_KIND_BLUETOOTH).empty());
  LinkedPhone bluetooth({"--link", "bluetooth"}, 1);
  ASSERT_TRUE(bluetooth.ready());
  EXPECT_EQ(ListMusicManagerPorts(CONN_KIND_BLUETOOTH),
            (std::vector<std::string>{bluetooth.com(0)}));
}

// Which plugged-in phone ports the music manager lists: USB ports only when
// they are the phone's OBEX or modem port (and answer), Bluetooth ports by
// the Bluetooth test.
struct MusicPortCase {
  const char* name;
  platform::DeviceRole role;
  const char* friendlyName;
  const char* description;
  int kind;
  bool listed;
};

class MusicManagerPortTest : public test::HomeTest,
                             public ::testing::WithParamInterface<MusicPortCase> {};

// The terminal behind each case is an answering phone, so listing depends only on the plugged
// role, names and search kind.
TEST_P(MusicManagerPortTest, ListsOnlyUsablePorts) {
  const MusicPortCase& c = GetParam();
  test::PhoneProcess phone;
  ASSERT_TRUE(phone.ready());
  const std::string path = platform::resolvePortName(phone.portName()).value_or("");
  ASSERT_TRUE(
      platform::plugVirtualDevice({c.role, path, c.friendlyName, c.description, "USB 1-1"}));
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::UsbDevice, "radio", "", "Generic Bluetooth Radio", "USB"}));
  EXPECT_EQ(ListMusicManagerPorts(c.kind),
            c.listed ? std::vector<std::string>{phone.portName()} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicManagerPortTest,
    ::testing::Values(MusicPortCase{"ObexPort", platform::DeviceRole::SerialPort,
                                    "Acme USB WMC OBEX Interface", "x", 1, true},
                      MusicPortCase{"PhoneModem", platform::DeviceRole::Modem,
                                    "Tavo CDMA USB Modem", "x", 1, true},
                      MusicPortCase{"DataModemOfAnotherMaker", platform::DeviceRole::Modem,
                                    "Acme USB WMC Data Modem", "x", 1, false},
                      MusicPortCase{"PhoneUsbPortWithoutModem", platform::DeviceRole::SerialPort,
                                    "TAVO Mobile USB Port", "x", 1, false},
                      MusicPortCase{"ObexPortOnBluetooth", platform::DeviceRole::SerialPort,
                                    "Acme USB WMC OBEX Interface", "x", 2, false},
                      MusicPortCase{"BluetoothNameOnly", platform::DeviceRole::SerialPort,
                                    "Bluetooth Thing", "Other", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A Bluetooth serial port is listed for the music manager without any command written to its line.
TEST_F(SearchTest, MusicManagerListsBluetoothPortsWithoutProbing) {
  test::RecordingLine line("\r\nTAVO M100\r\nOK\r\n", 3);
  ASSERT_TRUE(line.ready());
  const std::string path = platform::resolvePortName(line.portName()).value_or("");
  ASSERT_TRUE(platform::plugVirtualDevice({platform::DeviceRole::SerialPort, path,
                                           "Standard Serial over Bluetooth link",
                                           "Bluetooth Serial Port", "BT"}));
  ASSERT_TRUE(platform::plugVirtualDevice(
      {platform::DeviceRole::UsbDevice, "radio", "", "Generic Bluetooth Radio", "USB"}));
  EXPECT_EQ(ListMusicManagerPorts(CONN_KIND_BLUETOOTH), std::vector<std::string>{line.portName()});
  EXPECT_TRUE(line.commands().empty());
}

// The one slow test: a silent phone costs its silence time, and the search
// still finds the phone that answers on another port.
TEST_F(SearchTest, SilentPortDoesNotHideTheAnsweringPhone) {
  // The silent phone's ports use up their timeout, and the answering phone must still be the one
  // and only record.
  LinkedPhone silent({"--link", "usb", "--fault", "silent", "--imei", "111111111111111"}, 2);
  ASSERT_TRUE(silent.ready());
  LinkedPhone answering({"--link", "usb", "--imei", "222222222222222"}, 2);
  ASSERT_TRUE(answering.ready());
  auto s = search(CONN_KIND_USB);
  EXPECT_EQ(s.outcome.result, 1);
  EXPECT_EQ(s.records, (std::vector<Found>{{0, "USB", answering.com(1), answering.com(0),
                                            "TAVO M100", "222222222222222"}}));
}

}  // namespace
}  // namespace orin::connlib
