/*
 * Checks the wizard's window-free logic: filling the four result rows from found phones, the Back
 * and Next page of each page, and turning a model, device or port text into a transport code,
 * security port or launcher message. LinkstepFlow takes the security mode and the
 * security-at-connect setting, then a cable kind, result rows or a recorded connection, and the
 * tests read its answers back. Table cases label each failure with their name.
 */
#include <gtest/gtest.h>

#include "found_phone.h"
#include "linkstep_flow.h"
#include "scan_log.h"

using namespace orin::wizard;

namespace {

// Only port, model and modem vary between tests; the device stays "USB", which the expected
// transport codes below assume.
FoundPhone phone(const std::string& port, const std::string& model = "TAVO M100",
                 const std::string& modem = "") {
  return {0, "USB", port, modem, model, "356938035643809"};
}

// Rows follow positions in the found list. A port already seen, compared without regard to case,
// leaves its row empty, so COM9 lands in row 3. A fifth phone gets no row. "repeat among three"
// expects preselection 1 even though two rows are filled.
TEST(ResultRowsTest, RowsAndPreselection) {
  struct Case {
    const char* name;
    std::vector<FoundPhone> found;
    std::array<const char*, 4> ports;  // "" = empty row
    int preselected;
  } cases[] = {
      {"none", {}, {"", "", "", ""}, 0},
      {"one", {phone("COM5", "TAVO M100", "COM4")}, {"COM5", "", "", ""}, 1},
      {"same port twice", {phone("COM5"), phone("com5")}, {"COM5", "", "", ""}, 1},
      {"two ports", {phone("COM5"), phone("COM7")}, {"COM5", "COM7", "", ""}, 0},
      {"repeat among three",
       {phone("COM5"), phone("COM5"), phone("COM9")},
       {"COM5", "", "COM9", ""},
       1},
      {"five phones",
       {phone("COM1"), phone("COM2"), phone("COM3"), phone("COM4"), phone("COM6")},
       {"COM1", "COM2", "COM3", "COM4"},
       0},
  };
  for (const Case& c : cases) {
    const ResultRows rows = fillResultRows(c.found);
    for (int i = 0; i < kResultRows; ++i) {
      const std::string expected = c.ports[i];
      // A null row reads as "" so filled and empty rows share one check; messages number rows from
      // 1.
      EXPECT_EQ(rows.rows[i] ? rows.rows[i]->port : "", expected) << c.name << " row " << i + 1;
    }
    EXPECT_EQ(rows.preselected, c.preselected) << c.name;
  }
  const ResultRows one = fillResultRows({phone("COM5", "TAVO QM201", "COM4")});
  EXPECT_EQ(one.rows[0]->phone, "TAVO QM201");
  EXPECT_EQ(one.rows[0]->modem, "COM4");
  EXPECT_EQ(one.rows[0]->imei, "356938035643809");
}

// An expected 0 means no message. Result's Next follows security at connect, Result's Back follows
// the cable kind, and Complete's Back follows the security mode.
TEST(FlowTest, BackAndNextOfEachPage) {
  // {page, security mode, security at connect, cable kind, back, next}
  struct Case {
    Page page;
    bool securityMode;
    bool atConnect;
    int kind;
    uint32_t back;
    uint32_t next;
  } cases[] = {
      {Page::Choice, false, false, 0, 0, 0},
      {Page::Bluetooth, false, false, kKindBluetooth, WM_SHOW_CHOICE, WM_SHOW_SEARCH},
      {Page::Usb, false, false, kKindUsb, WM_SHOW_CHOICE, WM_SHOW_SEARCH},
      {Page::Search, false, false, kKindUsb, 0, 0},
      {Page::Result, false, false, kKindUsb, WM_SHOW_USB, WM_SHOW_COMPLETE},
      {Page::Result, false, true, kKindBluetooth, WM_SHOW_BLUETOOTH, WM_SHOW_SECURITY},
      {Page::Failure, false, false, kKindBluetooth, WM_SHOW_BLUETOOTH, 0},
      {Page::Security, false, true, kKindUsb, WM_SHOW_RESULT, 0},
      {Page::PhoneInfo, false, true, kKindUsb, WM_SHOW_RESULT, WM_SHOW_COMPLETE},
      {Page::Complete, false, false, kKindUsb, WM_SHOW_RESULT, WM_FINISH},
      {Page::Complete, true, false, 0, WM_SHOW_PHONEINFO, WM_FINISH},
      {Page::None, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LinkstepFlow flow(c.securityMode, c.atConnect);
    flow.setCableKind(c.kind);
    EXPECT_EQ(flow.backFrom(c.page), c.back)
        << static_cast<int>(c.page) << " mode " << c.securityMode;
    EXPECT_EQ(flow.nextFrom(c.page), c.next)
        << static_cast<int>(c.page) << " mode " << c.securityMode;
  }
}

// Here Bluetooth, in any letter case, gives the USB code plus 2 (11 and 13, 21 and 23). Another
// device such as IrDA gets the USB code, and "NONE" gets 11.
TEST(TransportCodeTest, ModelTableAndDevice) {
  struct Case {
    const char* model;
    const char* device;
    int code;
  } cases[] = {
      {"TAVO M100", "USB", 11},  {"TAVO M100", "Bluetooth", 13}, {"TAVO M100", "BLUETOOTH", 13},
      {"TAVO QM201", "USB", 21}, {"XQM117X", "Bluetooth", 23},   {"NONE", "NONE", 11},
      {"TAVO M100", "IrDA", 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(transportCode(c.model, c.device), c.code) << c.model << c.device;
}

// An empty text expects 3 but "Not Found" expects 0, so the two are not treated alike.
TEST(SecurityPortTest, PortTextWithoutCom) {
  EXPECT_EQ(securityPortNumber("COM5"), 5);
  EXPECT_EQ(securityPortNumber("COM12"), 12);
  EXPECT_EQ(securityPortNumber(""), 3);
  EXPECT_EQ(securityPortNumber("Not Found"), 0);
}

TEST(LauncherMessageTest, UsbOrOther) {
  EXPECT_EQ(launcherMessageFor("USB"), WM_LAUNCHER_USB);
  EXPECT_EQ(launcherMessageFor("usb"), WM_LAUNCHER_USB);
  EXPECT_EQ(launcherMessageFor("Bluetooth"), WM_LAUNCHER_BLUETOOTH);
  EXPECT_EQ(launcherMessageFor(""), WM_LAUNCHER_BLUETOOTH);
}

TEST(SearchPacingTest, SearchPageStaysAtLeastThreePointEightSeconds) {
  SearchPacing pacing;
  EXPECT_EQ(pacing.minimumTicks() * SearchPacing::kTickMilliseconds, 3800);
  // Ticks 1 to 18 return false; the 19th returns true once the search has ended.
  for (int tick = 1; tick < 19; ++tick) EXPECT_FALSE(pacing.tick(false)) << tick;
  // Ticking a copy checks the still-searching answer without advancing the original.
  EXPECT_FALSE(SearchPacing(pacing).tick(true));  // still searching
  EXPECT_TRUE(pacing.tick(false));
  pacing.restart();
  EXPECT_EQ(pacing.ticks(), 0);
}

TEST(LinkstepFlowTest, NormalModePages) {
  LinkstepFlow flow(false, false);
  EXPECT_EQ(flow.firstPage(), WM_SHOW_CHOICE);
  flow.setCableKind(kKindBluetooth);
  EXPECT_EQ(flow.cablePage(), WM_SHOW_BLUETOOTH);
  flow.setCableKind(kKindUsb);
  EXPECT_EQ(flow.cablePage(), WM_SHOW_USB);
  EXPECT_EQ(flow.resultNext(), WM_SHOW_COMPLETE);
  EXPECT_EQ(flow.completeBack(), WM_SHOW_RESULT);
  EXPECT_TRUE(flow.failureBackEnabled());
  EXPECT_TRUE(flow.securityBackEnabled());
  // Later settings change later answers: Result's Next becomes Security and the failure page's
  // Back is disabled.
  flow.setSecurityAtConnect(true);
  EXPECT_EQ(flow.resultNext(), WM_SHOW_SECURITY);
  EXPECT_FALSE(flow.failureBackEnabled());
}

TEST(LinkstepFlowTest, ChoosingRows) {
  LinkstepFlow flow(false, false);
  flow.setRows(fillResultRows({phone("COM5"), phone("COM7", "TAVO QM201", "COM6")}));
  EXPECT_FALSE(flow.hasChoice());
  // Rows start at 1; row 3 is refused because only two phones filled rows.
  EXPECT_FALSE(flow.chooseRow(3));
  EXPECT_FALSE(flow.chooseRow(0));
  ASSERT_TRUE(flow.chooseRow(2));
  EXPECT_EQ(flow.chosen().port, "COM7");
  EXPECT_EQ(flow.chosen().modem, "COM6");
  // A chosen row feeds the check: TAVO QM201 over USB gives 21, and "COM7" gives 7.
  flow.prepareSecurityCheck(std::nullopt);
  EXPECT_EQ(flow.transport(), 21);
  EXPECT_EQ(flow.securityPort(), 7);
  flow.clearChoice();
  EXPECT_FALSE(flow.hasChoice());
}

TEST(LinkstepFlowTest, SecurityModeUsesTheRecordedConnection) {
  LinkstepFlow flow(true, true);
  EXPECT_EQ(flow.firstPage(), WM_SHOW_SECURITY);
  EXPECT_EQ(flow.completeBack(), WM_SHOW_PHONEINFO);
  EXPECT_FALSE(flow.securityBackEnabled());
  EXPECT_FALSE(flow.failureBackEnabled());

  // With nothing chosen or recorded, a "NONE"/"Not Found" placeholder still yields transport 11.
  flow.prepareSecurityCheck(std::nullopt);
  EXPECT_FALSE(flow.hasChoice());  // nothing to record
  EXPECT_EQ(flow.chosen().phone, "NONE");
  EXPECT_EQ(flow.chosen().port, "Not Found");
  EXPECT_EQ(flow.transport(), 11);

  // A recorded connection counts as a choice: QM201 over Bluetooth gives 23, and "COM9" gives 9.
  flow.prepareSecurityCheck(ChosenConnection{"TAVO QM201", "Bluetooth", "COM9", "1234", ""});
  EXPECT_TRUE(flow.hasChoice());
  EXPECT_EQ(flow.chosen().port, "COM9");
  EXPECT_EQ(flow.transport(), 23);
  EXPECT_EQ(flow.securityPort(), 9);
}

TEST(ScanLogTest, EntryFormat) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so tm_mon 2 prints as 03.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 7;
  EXPECT_EQ(ScanLog::entry("no devices (err=5)", t),
            "Time: 2026/03/04 05:06:07\r\nSearch BT Device:no devices (err=5)\r\n");
}

}  // namespace
