// The launcher's fixed rules: config.ini per model, the process-name split,
// the tray menu, the tool groups and the click guard, the command line.
#include <gtest/gtest.h>

#include <QStringList>

#include "hub_icons.h"
#include "hubmate_app.h"
#include "orin/platform/profile.h"
#include "qt_app.h"
#include "suite_config.h"
#include "test_home.h"
#include "tool_catalogue.h"
#include "tool_groups.h"
#include "tray_menu.h"

namespace {

using namespace orin::launcher;
using orin::test::HomeTest;

// Each test gets its own config.ini in the test's home, filled key by key through write() with the
// same profile writer the suite reads back.
class ConfigTest : public HomeTest {
 protected:
  std::string ini() const { return home().file("config.ini"); }
  void write(const char* section, const char* key, const char* value) const {
    orin::platform::profile::writeString(ini(), section, key, value);
  }
};

// The search ignores case ("qm104" finds the QM104 group) and matches any part of a group's text.
// So "QM11" lands in "QM115;QM116", and ";" lands there too, which puts that group ahead of the
// QM103 one in the search order. An empty model finds nothing, although it is part of every name.
TEST_F(ConfigTest, AModelSelectsTheFirstGroupThatContainsIt) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"QM104", "QM103;QM104;QM105;QM106"},
      {"qm104", "QM103;QM104;QM105;QM106"},
      {"QM11", "QM115;QM116"},  // a part of a name: the first group that holds it
      {"QM108", "QM108"},
      {";", "QM115;QM116"},
      {"QM1234", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [model, group] : cases) EXPECT_EQ(CSuiteConfig::groupOf(model), group) << model;
}

// The model is matched in any case, so "qm107" reads the [QM107] section. A value with no digits
// reads as 0, and a key missing from the section keeps the switch's current value. m_nStartWindow
// was never written and reads as 1.
TEST_F(ConfigTest, SwitchesComeFromTheModelsGroupElseStayOn) {
  write("PROG_SETTING", "VERSION", "2.0.1");
  write("PROG_SETTING", "GROUPSAVE", "3");
  write("PROG_SETTING", "MODEL", "QM107");
  write("MODE_SETTING", "VIBO", "0");
  write("QM107", "VIBO", "0");
  write("QM107", "WEBHOP", "0");
  write("QM107", "ALLTOOLS", "x");  // no digits: 0
  // PICTOR is missing in the group: it keeps its current value.

  CSuiteConfig config(ini());
  config.readForModel("qm107");
  EXPECT_EQ(config.m_strVersion, "2.0.1");
  EXPECT_EQ(config.m_nGroupSave, 3);
  EXPECT_EQ(config.m_nStartWindow, 1);
  EXPECT_EQ(config.m_strModel, "QM107");
  EXPECT_FALSE(config.isOn(ToolSwitch::Vibo));
  EXPECT_FALSE(config.isOn(ToolSwitch::Webhop));
  EXPECT_FALSE(config.isOn(ToolSwitch::AllTools));
  EXPECT_TRUE(config.isOn(ToolSwitch::Pictor));
  // With Vibo, Webhop and AllTools off, one group is shown; the missing file below, with every
  // switch on, shows three.
  EXPECT_EQ(config.visibleGroupCount(), 1);

  // A model of no group, or none, leaves every switch on; [MODE_SETTING]
  // counts only when read on purpose.
  for (const char* model : {"QM999", ""}) {
    CSuiteConfig fresh(ini());
    fresh.readForModel(model);
    for (size_t i = 0; i < kSwitchCount; ++i) EXPECT_EQ(fresh.m_nSwitches[i], 1) << model << i;
  }
  // A fresh object reading [MODE_SETTING] on purpose picks up VIBO=0, which readForModel left
  // alone above.
  CSuiteConfig mode(ini());
  mode.readModeSettings();
  EXPECT_FALSE(mode.isOn(ToolSwitch::Vibo));

  // A missing file: the defaults.
  CSuiteConfig missing(home().file("none.ini"));
  missing.readForModel("QM104");
  EXPECT_EQ(missing.m_nGroupSave, 1);
  EXPECT_EQ(missing.m_strVersion, "");
  EXPECT_EQ(missing.visibleGroupCount(), 3);
}

// The 1500-character VERSION checks the read limit. Each write returns true, and a second object
// reading [PROG_SETTING] from the same file sees all three values.
TEST_F(ConfigTest, OnlyStartWindowGroupSaveAndModelAreWritten) {
  write("PROG_SETTING", "VERSION", std::string(1500, 'v').c_str());
  CSuiteConfig config(ini());
  config.readProgSettings();
  EXPECT_EQ(config.m_strVersion.size(), 1023u) << "the version is read into 1024 bytes";
  ASSERT_TRUE(config.writeStartWindow(0));
  ASSERT_TRUE(config.writeGroupSave(2));
  ASSERT_TRUE(config.writeModel("QM110"));
  CSuiteConfig again(ini());
  again.readProgSettings();
  EXPECT_EQ(again.m_nStartWindow, 0);
  EXPECT_EQ(again.m_nGroupSave, 2);
  EXPECT_EQ(again.m_strModel, "QM110");
}

// The file part ends one character before the first '-', so "Vibo -music" loses its space and
// "Tool_x-y" loses its 'x'. The parameters start at that dash and keep any later dashes. A value
// with no dash is all file.
TEST(ProcessName, SplitsAtTheFirstDash) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Vibo -music", "Vibo", "-music"},
      {"Linkstep -SECURITY", "Linkstep", "-SECURITY"},
      {"Syncora -SC -x", "Syncora", "-SC -x"},
      {"OrinMobiledesk.exe", "OrinMobiledesk.exe", ""},
      {"Tool_x-y", "Tool_", "-y"},  // the character before the '-' is dropped
      {"-flag", "", "-flag"},
      {"", "", ""},
  };
  for (const auto& [value, file, parameters] : cases) {
    auto split = splitProcessName(value);
    EXPECT_EQ(split.file, file) << value;
    EXPECT_EQ(split.parameters, parameters) << value;
  }
}

// Built from a missing file, allOn keeps the default of every switch on. someOff is a copy with
// four switches cleared.
TEST(TrayMenu, ItemsAndTheirStatesFollowSwitchesAndState) {
  CSuiteConfig allOn("/nonexistent/config.ini");
  CSuiteConfig someOff = allOn;
  someOff.m_nSwitches[static_cast<size_t>(ToolSwitch::AllTools)] = 0;
  someOff.m_nSwitches[static_cast<size_t>(ToolSwitch::Vaultkeep)] = 0;
  someOff.m_nSwitches[static_cast<size_t>(ToolSwitch::Webhop)] = 0;
  someOff.m_nSwitches[static_cast<size_t>(ToolSwitch::Pictor)] = 0;

  // Commands in menu order; a separator shows as 0.
  auto commands = [](const std::vector<TrayMenuItem>& menu) {
    std::vector<int> list;
    for (const auto& item : menu) list.push_back(item.command);
    return list;
  };
  // Separators (command 0) are skipped; only enabled items remain.
  auto enabled = [](const std::vector<TrayMenuItem>& menu) {
    std::vector<int> list;
    for (const auto& item : menu)
      if (item.command && item.enabled) list.push_back(item.command);
    return list;
  };
  // Items of switched-off tools drop out while separators can stay. That is why the someOff list
  // has two separators in a row and none between Textbay and Medley.
  EXPECT_EQ(commands(buildTrayMenu(allOn, {})),
            (std::vector<int>{kCmdTrayOpen, 0, kCmdSyncNow, kCmdSyncora, 0, kCmdVaultkeep,
                              kCmdFilebay, kCmdPeoplebook, kCmdTextbay, 0, kCmdMedley, kCmdVibo,
                              kCmdPictor, 0, kCmdWebhop, 0, kCmdAbout, 0, kCmdExit}));
  EXPECT_EQ(
      commands(buildTrayMenu(someOff, {})),
      (std::vector<int>{kCmdTrayOpen, 0, kCmdSyncNow, kCmdSyncora, 0, kCmdFilebay, kCmdPeoplebook,
                        kCmdTextbay, kCmdMedley, kCmdVibo, 0, 0, kCmdAbout, 0, kCmdExit}));

  // The state's fields in order are the phone, which sync tool runs (0, 1 or 2), a modal dialog,
  // and another suite process; the failure message prints the first three.
  struct Case {
    TrayMenuState state;
    std::vector<int> enabled;
  };
  const Case cases[] = {
      // No phone: only Open, Medley, Pictor, About and Exit.
      {{false, 0, false, false}, {kCmdTrayOpen, kCmdMedley, kCmdPictor, kCmdAbout, kCmdExit}},
      {{true, 0, false, false},
       {kCmdTrayOpen, kCmdSyncNow, kCmdSyncora, kCmdVaultkeep, kCmdFilebay, kCmdPeoplebook,
        kCmdTextbay, kCmdMedley, kCmdVibo, kCmdPictor, kCmdWebhop, kCmdAbout, kCmdExit}},
      // Syncora runs: Synchronise Now is grayed; Syncwell runs: Syncora is.
      {{true, 1, false, false},
       {kCmdTrayOpen, kCmdSyncora, kCmdVaultkeep, kCmdFilebay, kCmdPeoplebook, kCmdTextbay,
        kCmdMedley, kCmdVibo, kCmdPictor, kCmdWebhop, kCmdAbout, kCmdExit}},
      {{true, 2, false, false},
       {kCmdTrayOpen, kCmdSyncNow, kCmdVaultkeep, kCmdFilebay, kCmdPeoplebook, kCmdTextbay,
        kCmdMedley, kCmdVibo, kCmdPictor, kCmdWebhop, kCmdAbout, kCmdExit}},
      // A modal dialog open, or another suite process: no Exit.
      {{false, 0, true, false}, {kCmdTrayOpen, kCmdMedley, kCmdPictor, kCmdAbout}},
      {{false, 0, false, true}, {kCmdTrayOpen, kCmdMedley, kCmdPictor, kCmdAbout}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(enabled(buildTrayMenu(allOn, c.state)), c.enabled)
        << c.state.phoneConnected << c.state.syncRunning << c.state.modalOpen;
}

// With Filebay off the tool group still has three rows, and row 1 holds Peoplebook rather than the
// tool at that place in the full list.
TEST(ToolGroups, RowsFollowSwitchesAndTheAccordionKeepsOneGroupOpen) {
  CSuiteConfig config("/nonexistent/config.ini");
  config.m_nSwitches[static_cast<size_t>(ToolSwitch::Filebay)] = 0;
  auto tool = groupRows(config, kGroupTool);
  ASSERT_EQ(tool.size(), 3u);
  EXPECT_EQ(tool[1].number, kPeoplebook) << "the k-th row is the k-th tool switched on";
  auto media = groupRows(config, kGroupMultimedia);
  ASSERT_EQ(media.size(), 3u);
  EXPECT_FALSE(media[0].phoneBound);
  EXPECT_TRUE(media[1].phoneBound);
  EXPECT_FALSE(groupRows(config, kGroupCommunication)[0].phoneBound);

  // clickHeader takes the group clicked and the number of visible groups.
  GroupAccordion accordion(2);
  accordion.clickHeader(2, 3);
  EXPECT_EQ(accordion.open(), 2) << "nothing was open before";
  accordion.clickHeader(1, 3);
  EXPECT_EQ(accordion.open(), 1);
  accordion.clickHeader(1, 3);
  EXPECT_EQ(accordion.open(), 2) << "closing the open group reopens the one before";
  accordion.clickHeader(3, 1);
  EXPECT_EQ(accordion.open(), 2) << "one visible group: headers do nothing";
}

// Traced: the click at t0 is accepted and its time recorded, and the one 4999 ms later is refused.
// At 5000 ms the click passes and clears the guard, so the one at 5001 ms passes too and records a
// new time; that time refuses the click at 9000 ms.
TEST(ClickGuard, AClickWithinFiveSecondsOfTheRecordedOneIsIgnored) {
  using namespace std::chrono_literals;
  ClickGuard guard;
  const auto t0 = ClickGuard::Clock::now();
  EXPECT_TRUE(guard.accept(t0));
  EXPECT_FALSE(guard.accept(t0 + 4999ms));
  EXPECT_TRUE(guard.accept(t0 + 5000ms)) << "accepted, and the guard re-armed";
  EXPECT_TRUE(guard.accept(t0 + 5001ms)) << "records a new time";
  EXPECT_FALSE(guard.accept(t0 + 9000ms));
}

// The command line must be the single argument "/tray", byte for byte. Upper case, a trailing
// space, an extra empty or extra real argument, and no argument at all all start the window.
TEST(CommandLine, OnlyExactlyTrayStartsInTheTray) {
  EXPECT_TRUE(isTrayCommandLine({"/tray"}));
  for (const QStringList& line : {QStringList{}, QStringList{"/TRAY"}, QStringList{"/tray", ""},
                                  QStringList{"/tray "}, QStringList{"/tray", "x"}})
    EXPECT_FALSE(isTrayCommandLine(line)) << line.join('|').toStdString();
}

}  // namespace

namespace {

// Something was drawn: the SVG was found and rendered.
bool drawn(const QImage& image) {
  // Any pixel with nonzero alpha counts. A fully transparent or empty image returns false.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() != 0) return true;
  return false;
}

// The application must exist before icons are drawn into pixmaps.
TEST(Icons, EveryLookIsDrawnFromItsSvg) {
  orin::test::qtApp();
  const QPalette palette;
  // Every tool number from kVaultkeep to kPictor, inclusive, is tried.
  for (int tool = orin::launcher::kVaultkeep; tool <= orin::launcher::kPictor; ++tool)
    EXPECT_TRUE(drawn(orin::launcher::toolIcon(tool, palette).pixmap(40, 40).toImage())) << tool;
  for (int status : {1, 2, 3})
    EXPECT_TRUE(drawn(orin::launcher::statusPixmap(status, palette, 40).toImage())) << status;
  for (bool ready : {false, true})
    EXPECT_TRUE(drawn(orin::launcher::trayIcon(ready, palette).pixmap(22, 22).toImage()));
  EXPECT_TRUE(drawn(orin::launcher::appIcon().pixmap(32, 32).toImage()));
}

}  // namespace
