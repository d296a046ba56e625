// LinkCore loaded through the platform loader, with its connection file in
// the test's home, checking the virtual phone over a real line.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "LinkCore.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "orin/platform/serial.h"
#include "test_home.h"
#include "test_lines.h"
#include "test_permissions.h"
#include "test_pty.h"

namespace {

namespace platform = orin::platform;
using orin::test::LauncherWindow;
using orin::test::PhoneProcess;
using orin::test::RecordingLine;

// LinkCore reads ProductDir under this key when it loads. The fixture points it at the test home
// so that Conninfo.ini is kept there.
constexpr const char* kCommonKey = "SOFTWARE\\Orin PC SUITE2\\Common";
// The line each failed check writes to the debug log; several expected logs are built from it.
constexpr const char* kConnectFailed = "[LINKCORE] Connect Faild\n";

// Entry points resolved by name from the loaded module in SetUp, so tests call them through api_.
struct Api {
  PFN_Conn_WriteComData writeComData;
  PFN_Conn_WriteConnData writeConnData;
  PFN_Conn_SetConnectPhone setConnectPhone;
  PFN_Conn_NoArgs getSubAppName;
  PFN_Conn_NoArgs disConnectPhone;
  PFN_Conn_NoArgs irrgrDisConn;
  PFN_Conn_RecordArg getConnCommData;
  PFN_Conn_RecordArg isEnableConnected;
  PFN_Conn_NoArgs divisionDevice;
  PFN_Conn_IsVaildConnectInfo isVaildConnectInfo;
};

std::string linkCorePath() { return orin::test::binDir() + "/LinkCore.dll"; }

class LinkCoreTest : public orin::test::HomeTest {
 protected:
  void SetUp() override {
    // ProductDir must be written before LoadLibrary, because the load fails without it, as
    // RefusesToLoadWithoutProductDir shows.
    platform::registry::writeString(platform::Hive::LocalMachine, kCommonKey, "ProductDir",
                                    home().path().string());
    module_ = platform::LoadLibrary(linkCorePath());
    ASSERT_NE(module_, nullptr);
    api_ = Api{bind<PFN_Conn_WriteComData>("Conn_WriteComData"),
               bind<PFN_Conn_WriteConnData>("Conn_WriteConnData"),
               bind<PFN_Conn_SetConnectPhone>("Conn_SetConnectPhone"),
               bind<PFN_Conn_NoArgs>("Conn_GetSubAppName"),
               bind<PFN_Conn_NoArgs>("Conn_DisConnectPhone"),
               bind<PFN_Conn_NoArgs>("Conn_IrrgrDisConn"),
               bind<PFN_Conn_RecordArg>("GetConnCommData"),
               bind<PFN_Conn_RecordArg>("Conn_IsEnableConnected"),
               bind<PFN_Conn_NoArgs>("Conn_DivisionDevice"),
               bind<PFN_Conn_IsVaildConnectInfo>("Conn_IsVaildConnectInfo")};
  }
  void TearDown() override {
    // module_ stays null when the load assertion in SetUp failed, so nothing is freed in that
    // case.
    if (module_) platform::FreeLibrary(module_);
  }

  template <typename F>
  F bind(const char* name) {
    void* address = platform::GetProcAddress(module_, name);
    // EXPECT rather than ASSERT: a missing export is reported with its name, and setup goes on
    // with a null pointer in that slot.
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<F>(address);
  }

  std::string connInfo() const { return home().file("Conninfo.ini"); }
  // Empty when the key is absent, which several tests use to check that a key was removed or never
  // written.
  std::optional<std::string> value(const char* key) const {
    return platform::profile::readString(connInfo(), "CONNINFO", key);
  }
  void writeRecord(const std::map<std::string, std::string>& keys) const {
    // Each key is written on its own, so keys not named keep their values; tests rely on this to
    // change one value of a registered record.
    for (const auto& [key, text] : keys)
      platform::profile::writeString(connInfo(), "CONNINFO", key, text);
  }
  // A registered ordinary phone by USB on the given port.
  void registerPhone(const std::string& port, const std::string& imei = "356938035643809") const {
    // Transport 11 with a USB device is the ordinary phone of these tests, reached through
    // CONN_PORT without a modem port.
    writeRecord({{"CONN_TRANS", "11"},
                 {"CONN_PHONE", "TAVO M100"},
                 {"CONN_DEVICE", "USB"},
                 {"CONN_PORT", port},
                 {"CONN_IMEI", imei}});
  }

  platform::ModuleHandle module_ = nullptr;
  Api api_{};
};

TEST(LinkCoreLoad, RefusesToLoadWithoutProductDir) {
  // Uses its own TempHome instead of the fixture, since the fixture loads LinkCore with ProductDir
  // already set.
  orin::test::TempHome home;
  EXPECT_EQ(platform::LoadLibrary(linkCorePath()), nullptr) << "no Common key";
  platform::registry::writeString(platform::Hive::LocalMachine, kCommonKey, "ProductDir", "");
  EXPECT_EQ(platform::LoadLibrary(linkCorePath()), nullptr) << "empty ProductDir";
  // A Windows-style folder value names the same folder.
  std::string windowsStyle = home.path().string();
  // Backslashes in the value still name the same folder: the write below lands in the home's
  // Conninfo.ini.
  std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
  platform::registry::writeString(platform::Hive::LocalMachine, kCommonKey, "ProductDir",
                                  windowsStyle);
  platform::ModuleHandle module = platform::LoadLibrary(linkCorePath());
  ASSERT_NE(module, nullptr);
  auto write = reinterpret_cast<PFN_Conn_WriteConnData>(
      platform::GetProcAddress(module, "Conn_WriteConnData"));
  EXPECT_EQ(write("COM4", CONN_KEY_PORT), 1);
  EXPECT_EQ(platform::profile::readString(home.file("Conninfo.ini"), "CONNINFO", "CONN_PORT"),
            "COM4");
  // Loading it again while it is loaded keeps the file found at first load.
  platform::registry::deleteValue(platform::Hive::LocalMachine, kCommonKey, "ProductDir");
  platform::ModuleHandle again = platform::LoadLibrary(linkCorePath());
  ASSERT_NE(again, nullptr);
  platform::FreeLibrary(again);
  EXPECT_EQ(write("COM5", CONN_KEY_PORT), 1);
  EXPECT_EQ(platform::profile::readString(home.file("Conninfo.ini"), "CONNINFO", "CONN_PORT"),
            "COM5");
  platform::FreeLibrary(module);
}

TEST_F(LinkCoreTest, WriteConnDataWritesKnownKeysOnly) {
  // Key numbers 1 to 6 each write a text equal to the key name, so the check shows which key each
  // number selects.
  const std::pair<int, const char*> keys[] = {{1, "CONN_PHONE"}, {2, "CONN_DEVICE"},
                                              {3, "CONN_PORT"},  {4, "CONN_TRANS"},
                                              {5, "CONN_IMEI"},  {6, "CONN_MODEM"}};
  for (const auto& [number, key] : keys) {
    EXPECT_EQ(api_.writeConnData(key, number), 1);
    EXPECT_EQ(value(key), key);
  }
  // Unknown numbers 0 and 7 and a null text still return 1, but they must leave the file unchanged
  // byte for byte.
  const std::string before = orin::test::readFile(connInfo());
  EXPECT_EQ(api_.writeConnData("x", 0), 1);
  EXPECT_EQ(api_.writeConnData("x", 7), 1);
  EXPECT_EQ(api_.writeConnData(nullptr, -1), 1);
  EXPECT_EQ(orin::test::readFile(connInfo()), before);
}

TEST_F(LinkCoreTest, WriteComDataWritesThreeKeys) {
  EXPECT_EQ(api_.writeComData("USB", "COM5", "TAVO M100"), 1);
  // Exactly three keys are written, in the order phone, port, device.
  EXPECT_EQ(platform::profile::keys(connInfo(), "CONNINFO"),
            (std::vector<std::string>{"CONN_PHONE", "CONN_PORT", "CONN_DEVICE"}));
  EXPECT_EQ(value("CONN_DEVICE"), "USB");
  EXPECT_EQ(value("CONN_PORT"), "COM5");
  EXPECT_EQ(value("CONN_PHONE"), "TAVO M100");
  // A null port is written as an empty value, the same as an empty string.
  EXPECT_EQ(api_.writeComData("", nullptr, ""), 1);
  EXPECT_EQ(value("CONN_DEVICE"), "");
  EXPECT_EQ(value("CONN_PORT"), "");
  // A line break cannot smuggle a second key into the file.
  EXPECT_EQ(api_.writeComData("USB\nCONN_TRANS=23", "COM5", "X"), 1);
  EXPECT_EQ(value("CONN_TRANS"), std::nullopt);
}

TEST_F(LinkCoreTest, SubApplicationRecord) {
  // With no CONN_USEAPP recorded, the lookup gives 0.
  EXPECT_EQ(api_.getSubAppName(), 0);
  // Code 5 writes its application name. Codes 0 and 10 are refused with 0 and leave that name in
  // place.
  EXPECT_EQ(api_.setConnectPhone(5), 1);
  EXPECT_EQ(value("CONN_USEAPP"), "Vibo");
  EXPECT_EQ(api_.setConnectPhone(0), 0);
  EXPECT_EQ(api_.setConnectPhone(10), 0);
  EXPECT_EQ(value("CONN_USEAPP"), "Vibo");
  EXPECT_EQ(api_.getSubAppName(), 5);
  // The name is matched without regard to case, a second known name maps to 9, and an unknown name
  // maps back to 0.
  writeRecord({{"CONN_USEAPP", "vIBO"}});
  EXPECT_EQ(api_.getSubAppName(), 5);
  writeRecord({{"CONN_USEAPP", "Textbay"}});
  EXPECT_EQ(api_.getSubAppName(), 9);
  writeRecord({{"CONN_USEAPP", "Somebody"}});
  EXPECT_EQ(api_.getSubAppName(), 0);
  // Disconnecting removes CONN_USEAPP from the record.
  EXPECT_EQ(api_.disConnectPhone(), 1);
  EXPECT_EQ(value("CONN_USEAPP"), std::nullopt);
}

TEST_F(LinkCoreTest, GetConnCommDataNeedsTransportPhonePortAndDevice) {
  registerPhone("COM5");
  writeRecord({{"CONN_MODEM", "COM6"}});
  ConnCommData record{};
  // Every field is filled from the record, the modem included, and the transport is read as a
  // number.
  EXPECT_EQ(api_.getConnCommData(&record), 1);
  EXPECT_EQ(record.transport, 11);
  EXPECT_STREQ(record.device, "USB");
  EXPECT_STREQ(record.port, "COM5");
  EXPECT_STREQ(record.modem, "COM6");
  EXPECT_STREQ(record.phone, "TAVO M100");
  EXPECT_STREQ(record.imei, "356938035643809");

  platform::profile::deleteKey(connInfo(), "CONNINFO", "CONN_IMEI");
  // The IMEI is not required: the call still succeeds and leaves the IMEI empty.
  EXPECT_EQ(api_.getConnCommData(&record), 1);
  EXPECT_STREQ(record.imei, "");

  // Each row breaks one required value of a fresh registration. A transport of 0, or text that is
  // not a number, is reported with the phone-name line rather than a line of its own.
  const struct {
    const char* key;
    const char* text;
    const char* debugLine;
  } missing[] = {
      {"CONN_TRANS", "0", "[LINKCORE] not existence Phone Name in common data File\n"},
      {"CONN_TRANS", "abc", "[LINKCORE] not existence Phone Name in common data File\n"},
      {"CONN_PHONE", "", "[LINKCORE] not existence Phone Name in common data File\n"},
      {"CONN_PORT", "", "[LINKCORE] not existence Port Name in common data File\n"},
      {"CONN_DEVICE", "", "[LINKCORE] not existence Device Name in common data File\n"},
  };
  for (const auto& m : missing) {
    // registerPhone rewrites all five keys first, so only the one broken value differs from a good
    // record. The log is compared from its size before the call.
    registerPhone("COM5");
    writeRecord({{m.key, m.text}});
    const size_t logged = debugLog().size();
    EXPECT_EQ(api_.getConnCommData(&record), 0) << m.key << "=" << m.text;
    EXPECT_EQ(debugLog().substr(logged), m.debugLine);
  }
  // A null record gives 0.
  EXPECT_EQ(api_.getConnCommData(nullptr), 0);
}

TEST_F(LinkCoreTest, OverlongValuesAreCutToTheirFields) {
  writeRecord({{"CONN_TRANS", "11"},
               {"CONN_PHONE", std::string(40, 'P')},
               {"CONN_DEVICE", "Bluetooth-Serial"},
               {"CONN_PORT", "COM1234567890"},
               {"CONN_MODEM", std::string(300, 'M')},
               {"CONN_IMEI", std::string(60, '7')}});
  // Sixteen guard bytes follow the record directly. With everything set to 'Z', any byte written
  // past the record would show in the guard.
  struct {
    ConnCommData record;
    char guard[16];
  } buffer;
  std::memset(&buffer, 'Z', sizeof buffer);
  EXPECT_EQ(api_.getConnCommData(&buffer.record), 1);
  // Each text is cut so that its field still ends in a zero: device and port keep 9 characters,
  // phone keeps 19 and the IMEI 25.
  const auto expectCut = [&buffer](const std::string& modem) {
    EXPECT_EQ(std::string(buffer.record.device), "Bluetooth");
    EXPECT_EQ(std::string(buffer.record.port), "COM123456");
    EXPECT_EQ(std::string(buffer.record.modem), modem);
    EXPECT_EQ(std::string(buffer.record.phone), std::string(19, 'P'));
    EXPECT_EQ(std::string(buffer.record.imei), std::string(25, '7'));
    EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(16, 'Z'));
  };
  // getConnCommData keeps 9 modem characters, while the check below leaves the modem empty.
  expectCut(std::string(9, 'M'));
  // The check fills the same record (no modem for an ordinary phone); the
  // port number 1234567890 names no port.
  std::memset(&buffer, 'Z', sizeof buffer);
  EXPECT_EQ(api_.isEnableConnected(&buffer.record), ATCM_RETURN_NOANSWER);
  expectCut("");
}

TEST_F(LinkCoreTest, IrregularDisconnectKeepsImeiAndModem) {
  registerPhone("COM5");
  writeRecord({{"CONN_MODEM", "COM6"}, {"CONN_USEAPP", "Vibo"}});
  // Every key but IMEI and modem is removed. With no launcher running, the call still returns 1
  // and logs that none was found.
  EXPECT_EQ(api_.irrgrDisConn(), 1);
  EXPECT_EQ(platform::profile::keys(connInfo(), "CONNINFO"),
            (std::vector<std::string>{"CONN_IMEI", "CONN_MODEM"}));
  EXPECT_EQ(debugLog(), "[LINKCORE] Launcher Not Found\n");

  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  // With a launcher window present, it receives one disconnected message.
  EXPECT_EQ(api_.irrgrDisConn(), 1);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});
}

TEST_F(LinkCoreTest, IsEnableConnectedFindsTheRegisteredPhone) {
  // The phone reports an IMEI ending in capital A, while the record holds a lower-case a.
  PhoneProcess phone({"--imei", "35693803564380A"});
  ASSERT_TRUE(phone.ready());
  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  // The IMEI is compared without regard to case.
  registerPhone(phone.portName(), "35693803564380a");
  ConnCommData record{};
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_SUCCESS);
  // The successful check fills the record from the file, so the IMEI comes back as recorded, not
  // as the phone reported it.
  EXPECT_STREQ(record.port, phone.portName().c_str());
  EXPECT_STREQ(record.imei, "35693803564380a");
  // The launcher is told the kind of link: USB here, and Bluetooth after the device is set to
  // lower-case bluetooth, so the device name is matched without regard to case.
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_CONNECTED_USB});

  writeRecord({{"CONN_DEVICE", "bluetooth"}});
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_CONNECTED_BLUETOOTH});
  // divisionDevice reaches the same result but posts no message on success.
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{});

  writeRecord({{"CONN_IMEI", "111111111111111"}});
  // A different recorded IMEI gives OTHERPHONE, and a null record is accepted. Both checks then
  // post a disconnected message.
  EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_OTHERPHONE);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_OTHERPHONE);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});
  EXPECT_NE(debugLog().find("[LINKCORE] Connect Faild - 4\n"), std::string::npos);
  // A failed check never changes the record.
  EXPECT_EQ(value("CONN_IMEI"), "111111111111111");
  EXPECT_EQ(value("CONN_PORT"), phone.portName());
}

TEST_F(LinkCoreTest, MissingValuesGiveNoInfo) {
  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  // An empty IMEI leaves the record incomplete, giving NOINFO, though the port is still copied
  // into the record.
  registerPhone("COM5", "");
  ConnCommData record{};
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_NOINFO);
  EXPECT_STREQ(record.port, "COM5");
  // For NOINFO, isEnableConnected posts a disconnected message, while divisionDevice posts none.
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});
  EXPECT_EQ(debugLog(), "[LINKCORE] Connect Faild - 5\n");
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_NOINFO);
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{});

  // divisionDevice also treats transport 0 as a missing phone name.
  writeRecord({{"CONN_TRANS", "0"}, {"CONN_IMEI", "1"}});
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_NOINFO);
  EXPECT_NE(debugLog().find("[LINKCORE] not existence Phone Name in common data File\n"),
            std::string::npos);
}

// Which values each check needs, and the debug lines it writes on the way
// (no launcher runs, so every notice ends in "Launcher Not Found").
TEST_F(LinkCoreTest, DebugLinesTellWhatTheRecordLacks) {
  const std::string phoneName = "[LINKCORE] not existence Phone Name in common data File\n";
  const std::string portName = "[LINKCORE] not existence Port Name in common data File\n";
  const std::string deviceName = "[LINKCORE] not existence Device Name in common data File\n";
  const std::string noInfo = "[LINKCORE] Connect Faild - 5\n";
  const std::string noLauncher = "[LINKCORE] Launcher Not Found\n";
  const std::map<std::string, std::string> full = {{"CONN_TRANS", "11"},
                                                   {"CONN_PHONE", "TAVO M100"},
                                                   {"CONN_DEVICE", "USB"},
                                                   {"CONN_PORT", "COM77"},
                                                   {"CONN_IMEI", "356938035643809"}};
  // Returns the full record with the given keys set to the given texts; an empty text makes that
  // key count as missing.
  const auto without = [&full](const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> keys = full;
    for (const auto& [key, text] : changes) keys[key] = text;
    return keys;
  };
  // Each case lists the result and exact log of isEnableConnected, then those of divisionDevice.
  // On an empty file, isEnableConnected logs every missing value, the phone line twice, before
  // NOINFO. A missing port or IMEI gives NOINFO, while a missing phone, device or numeric
  // transport gives NOANSWER after kConnectFailed. divisionDevice gives NOINFO for every
  // incomplete record here, logging the phone line only when the transport is missing or not a
  // number. Transport 21 needs a modem port; transport 23 does not, so COM77 then fails as a port.
  const struct {
    const char* name;
    std::map<std::string, std::string> keys;
    int enableResult;
    std::string enableLog;
    int divisionResult;
    std::string divisionLog;
  } cases[] = {
      {"empty file",
       {},
       ATCM_RETURN_NOINFO,
       phoneName + phoneName + portName + deviceName + noInfo + noLauncher,
       ATCM_RETURN_NOINFO,
       phoneName},
      {"non-numeric transport", without({{"CONN_TRANS", "abc"}}), ATCM_RETURN_NOANSWER,
       phoneName + kConnectFailed + noLauncher, ATCM_RETURN_NOINFO, phoneName},
      {"no phone", without({{"CONN_PHONE", ""}}), ATCM_RETURN_NOANSWER,
       phoneName + kConnectFailed + noLauncher, ATCM_RETURN_NOINFO, ""},
      {"no port", without({{"CONN_PORT", ""}}), ATCM_RETURN_NOINFO, portName + noInfo + noLauncher,
       ATCM_RETURN_NOINFO, ""},
      {"no device", without({{"CONN_DEVICE", ""}}), ATCM_RETURN_NOANSWER,
       deviceName + kConnectFailed + noLauncher, ATCM_RETURN_NOINFO, ""},
      {"no IMEI", without({{"CONN_IMEI", ""}}), ATCM_RETURN_NOINFO, noInfo + noLauncher,
       ATCM_RETURN_NOINFO, ""},
      {"model-table phone without modem", without({{"CONN_TRANS", "21"}, {"CONN_PHONE", "QM117"}}),
       ATCM_RETURN_NOINFO, noInfo + noLauncher, ATCM_RETURN_NOINFO, ""},
      {"model-table phone by Bluetooth", without({{"CONN_TRANS", "23"}, {"CONN_PHONE", "QM117"}}),
       ATCM_RETURN_NOANSWER, kConnectFailed + noLauncher, ATCM_RETURN_PORTFAIL,
       kConnectFailed + noLauncher},
  };
  for (const auto& c : cases) {
    // The file is removed so that keys written for the previous case cannot carry over.
    std::filesystem::remove(connInfo());
    writeRecord(c.keys);
    // Only the log written by each call is compared, counted from the size before it.
    size_t logged = debugLog().size();
    EXPECT_EQ(api_.isEnableConnected(nullptr), c.enableResult) << c.name;
    EXPECT_EQ(debugLog().substr(logged), c.enableLog) << c.name;
    logged = debugLog().size();
    EXPECT_EQ(api_.divisionDevice(), c.divisionResult) << c.name;
    EXPECT_EQ(debugLog().substr(logged), c.divisionLog) << c.name;
  }
}

TEST_F(LinkCoreTest, ModelTablePhoneIsReachedThroughItsModemPort) {
  PhoneProcess phone({"--model", "TAVO QM201"});
  ASSERT_TRUE(phone.ready());
  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  // Transport 21 on USB: CONN_PORT points at the absent COM77, so the phone can only be reached
  // through CONN_MODEM.
  writeRecord({{"CONN_TRANS", "21"},
               {"CONN_PHONE", "TAVO QM201"},
               {"CONN_DEVICE", "USB"},
               {"CONN_PORT", "COM77"},
               {"CONN_IMEI", "356938035643809"}});
  ConnCommData record{};
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_NOINFO) << "no CONN_MODEM";
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});

  writeRecord({{"CONN_MODEM", phone.portName()}});
  // Once CONN_MODEM names the phone's port, the check succeeds and reports that port as the modem.
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_SUCCESS);
  EXPECT_STREQ(record.modem, phone.portName().c_str());
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_SUCCESS);

  // Over Bluetooth the phone is reached through CONN_PORT.
  writeRecord({{"CONN_TRANS", "23"}, {"CONN_PORT", phone.portName()}, {"CONN_MODEM", "COM77"}});
  EXPECT_EQ(api_.isEnableConnected(&record), ATCM_RETURN_SUCCESS);
  // The record's modem stays empty even though CONN_MODEM still names COM77.
  EXPECT_STREQ(record.modem, "");
}

TEST_F(LinkCoreTest, ImeiCommandFollowsTheModelTable) {
  const std::string answer = "\r\n356938035643809\r\n\r\nOK\r\n";
  const struct {
    const char* model;
    const char* command;
  } cases[] = {{"TAVO QM113", "AT+CGSN\r"}, {"TAVO M100", "AT%IMEI\r"}};
  // Each model gets a fresh recording line, and exactly one command is expected, chosen by the
  // model: AT+CGSN for the first, AT%IMEI for the second.
  for (const auto& c : cases) {
    RecordingLine line(answer, 3);
    ASSERT_TRUE(line.ready());
    writeRecord({{"CONN_TRANS", "23"},
                 {"CONN_PHONE", c.model},
                 {"CONN_DEVICE", "Bluetooth"},
                 {"CONN_PORT", line.portName()},
                 {"CONN_IMEI", "356938035643809"}});
    EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_SUCCESS) << c.model;
    EXPECT_EQ(line.commands(), std::vector<std::string>{c.command}) << c.model;
  }
}

TEST_F(LinkCoreTest, PhoneEchoingTheCommandsZeroByteIsTheSamePhone) {
  // The echoed command is followed by a zero byte, which the explicit length of 34 keeps in the
  // string. The IMEI after it must still match the record.
  RecordingLine line(std::string("AT%IMEI\r\0\r\n356938035643809\r\n\r\nOK\r\n", 34), 3);
  ASSERT_TRUE(line.ready());
  registerPhone(line.portName());
  EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_SUCCESS);
}

TEST_F(LinkCoreTest, PortInUseCountsOnlyWhileAToolHoldsThePhone) {
  PhoneProcess phone({"--fault", "busy"});
  ASSERT_TRUE(phone.ready());
  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  registerPhone(phone.portName());
  writeRecord({{"CONN_USEAPP", "Vibo"}});
  // While CONN_USEAPP records a tool, a port held elsewhere counts as in use for both checks.
  EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_USEDSUB);
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_USEDSUB);
  EXPECT_EQ(api_.disConnectPhone(), 1);
  // After disConnectPhone removes that record, isEnableConnected gives NOANSWER instead, while
  // divisionDevice still reports USEDSUB.
  EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_NOANSWER);
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_USEDSUB);
  // None of these results posts a launcher message or writes a debug line.
  EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{});
  EXPECT_EQ(debugLog(), "");
}

// A port the user may not open is not "in use" even while a tool is
// recorded: it cannot be opened, and the debug output says why.
TEST_F(LinkCoreTest, PortWithoutPermissionCannotBeOpened) {
  PhoneProcess phone;
  ASSERT_TRUE(phone.ready());
  const std::string device = platform::resolvePortName(phone.portName()).value_or("");
  // resolvePortName gives the device node behind the port name, and mode 0 takes every permission
  // away from it.
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  registerPhone(phone.portName());
  writeRecord({{"CONN_USEAPP", "Vibo"}});
  orin::test::WithoutFileOverride asUser;
  // Both checks fail to open the port. Each writes the reason line, with port name, device path
  // and cause, then kConnectFailed and the launcher line.
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_PORTFAIL);
  EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_NOANSWER);
  const std::string reason =
      "[LINKCORE] Cannot open " + phone.portName() + " (" + device + "): permission denied\n";
  EXPECT_EQ(debugLog(), reason + kConnectFailed + "[LINKCORE] Launcher Not Found\n" + reason +
                            kConnectFailed + "[LINKCORE] Launcher Not Found\n");
}

// After a restart the COM map can still give the recorded number to a node
// that leads elsewhere now: the check brings the map in step first, so the
// IMEI query never goes there, and finds the phone once it is back.
TEST_F(LinkCoreTest, CheckAfterARestartFollowsThePhoneNotAStaleComMap) {
  const std::vector<std::string> phoneA = {"--imei", "351111111111111"};
  std::string recorded;
  {
    PhoneProcess phone(phoneA);
    ASSERT_TRUE(phone.ready());
    recorded = phone.portName();
  }
  // The IMEI is recorded under the port name that phone A had before it stopped.
  registerPhone(recorded, "351111111111111");
  // What a holder of the number that went down with the machine leaves.
  orin::test::Pty elsewhere;
  // The registry and a lock file now give the recorded name to an unrelated pseudo-terminal node.
  platform::registry::writeString(platform::Hive::LocalMachine, platform::kSerialCommKey,
                                  elsewhere.path(), recorded);
  orin::test::writeFile((platform::runtimeDir() / "serialcomm" / (recorded + ".lock")).string(),
                        elsewhere.path());
  // The check must not succeed, and it must not talk to that node.
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_PORTFAIL);
  pollfd written{elsewhere.master(), POLLIN, 0};
  // poll with a zero timeout returns 0 when nothing is waiting on the master side, so any write by
  // the check to the node would show here.
  EXPECT_EQ(poll(&written, 1, 0), 0) << "the check wrote to the stale node";
  PhoneProcess back(phoneA);
  ASSERT_TRUE(back.ready());
  // Phone A, started again, gets the recorded name back, and the check now finds it.
  EXPECT_EQ(back.portName(), recorded);
  EXPECT_EQ(api_.divisionDevice(), ATCM_RETURN_SUCCESS);
}

TEST_F(LinkCoreTest, FailedQueriesReportNoAnswerOrTheirOwnResult) {
  LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  const struct {
    const char* port;
    int enableResult;
    int divisionResult;
  } cases[] = {
      {"COM77", ATCM_RETURN_NOANSWER, ATCM_RETURN_PORTFAIL},  // no such port
      {"USB", ATCM_RETURN_NOANSWER, ATCM_RETURN_PORTFAIL},    // no digits: port 0
      {"COM-1", ATCM_RETURN_NOANSWER, ATCM_RETURN_NOPORT},
  };
  for (const auto& c : cases) {
    registerPhone(c.port);
    const size_t logged = debugLog().size();
    EXPECT_EQ(api_.isEnableConnected(nullptr), c.enableResult) << c.port;
    EXPECT_EQ(api_.divisionDevice(), c.divisionResult) << c.port;
    // Each failing call writes kConnectFailed once and posts one disconnected message.
    EXPECT_EQ(debugLog().substr(logged), std::string(kConnectFailed) + kConnectFailed);
    EXPECT_EQ(launcher.takeMessages(),
              (std::vector<uint32_t>{CONN_MSG_DISCONNECTED, CONN_MSG_DISCONNECTED}));
  }
}

TEST_F(LinkCoreTest, PhoneAnsweringBadlyIsNoAnswer) {
  // An error answer, an endless answer and a phone that vanishes all come out as NOANSWER with the
  // same two log lines.
  for (const char* fault : {"cme:10", "flood", "vanish:0"}) {
    PhoneProcess phone({"--fault", fault});
    ASSERT_TRUE(phone.ready()) << fault;
    registerPhone(phone.portName());
    const size_t logged = debugLog().size();
    EXPECT_EQ(api_.isEnableConnected(nullptr), ATCM_RETURN_NOANSWER) << fault;
    EXPECT_EQ(debugLog().substr(logged),
              std::string(kConnectFailed) + "[LINKCORE] Launcher Not Found\n")
        << fault;
  }
}

TEST_F(LinkCoreTest, IsVaildConnectInfoProbesThePort) {
  PhoneProcess phone;
  ASSERT_TRUE(phone.ready());
  // The port may be given as a plain name or wrapped as USB[...], and the other two arguments may
  // be null.
  EXPECT_EQ(api_.isVaildConnectInfo("USB", phone.portName().c_str(), "ignored"),
            ATCM_RETURN_SUCCESS);
  EXPECT_EQ(api_.isVaildConnectInfo(nullptr, ("USB[" + phone.portName() + "]").c_str(), nullptr),
            ATCM_RETURN_SUCCESS);
  // COM77 fails to open and gives PORTFAIL, COM-3 gives NOPORT, and a null port gives PORTFAIL.
  EXPECT_EQ(api_.isVaildConnectInfo("USB", "COM77", ""), ATCM_RETURN_PORTFAIL);
  EXPECT_EQ(api_.isVaildConnectInfo("USB", "COM-3", ""), ATCM_RETURN_NOPORT);
  EXPECT_EQ(api_.isVaildConnectInfo("USB", nullptr, ""), ATCM_RETURN_PORTFAIL);
  // None of these checks creates Conninfo.ini.
  EXPECT_FALSE(std::filesystem::exists(connInfo()));
}

TEST_F(LinkCoreTest, PhoneVanishingMidAnswerIsNoAnswer) {
  PhoneProcess phone({"--fault", "vanish:0"});
  ASSERT_TRUE(phone.ready());
  // The port opens but the answer breaks off, so the probe gives NOANSWER rather than PORTFAIL.
  EXPECT_EQ(api_.isVaildConnectInfo("USB", phone.portName().c_str(), ""), ATCM_RETURN_NOANSWER);
}

}  // namespace
