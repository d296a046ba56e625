// The real program: its argument, its single instance, and the phone's
// identity from the connection library.
#include <gtest/gtest.h>

#include <filesystem>

#include "LinkCore.h"
#include "child_process.h"
#include "orin/platform/library.h"
#include "orin/platform/profile.h"
#include "orin/platform/window.h"
#include "qt_app.h"
#include "syncora_app.h"
#include "syncora_fixture.h"

namespace orin::test {
namespace {

namespace fs = std::filesystem;

TEST(SyncoraArgumentTest, OnlyScWithAnyDashesStartsTheProgram) {
  const struct {
    QStringList arguments;
    bool starts;
  } cases[] = {
      {{"-SC"}, true},      {{"SC"}, true},       {{"-sc"}, true},  {{"s-C-"}, true},
      {{"--S--c--"}, true}, {{"-SC", "x"}, true}, {{}, false},      {{""}, false},
      {{"-S"}, false},      {{"SCX"}, false},     {{"/SC"}, false}, {{"x", "-SC"}, false},
      {{"S C"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(syncora::isSyncoraArgument(c.arguments), c.starts);
  }
}

class SyncoraStartTest : public SyncoraTest {
 protected:
  // Runs the installed program with the argument; true when its window
  // appears (the program is then ended), false when it ends by itself.
  bool starts(const std::string& argument) {
    ChildProcess syncora({program("Syncora"), argument});
    const bool shown =
        pumpUntil([&] { return platform::findWindow("SYNCORA", "Syncora") || !syncora.running(); },
                  std::chrono::seconds(60));
    EXPECT_TRUE(shown);
    if (!platform::findWindow("SYNCORA", "Syncora")) return false;
    syncora.stop();
    return true;
  }

  // Installs the connection library as the suite's "Common" folder holds it
  // and records a phone with this IMEI.
  void recordPhone(const std::string& imei) {
    const std::string common = home().file("Common");
    fs::create_directories(common);
    fs::copy_file(binDir() + "/LinkCore.so", common + "/LinkCore.so");
    platform::registry::writeString(platform::Hive::LocalMachine,
                                    "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir", common);
    platform::ModuleHandle linkCore = platform::LoadLibrary(common + "/LinkCore.so");
    ASSERT_NE(linkCore, nullptr);
    auto write = reinterpret_cast<PFN_Conn_WriteConnData>(
        platform::GetProcAddress(linkCore, "Conn_WriteConnData"));
    ASSERT_NE(write, nullptr);
    write(imei.c_str(), CONN_KEY_IMEI);
    platform::FreeLibrary(linkCore);
  }
};

TEST_F(SyncoraStartTest, WithoutLinkCoreTheSettingsAreShared) {
  EXPECT_FALSE(starts("-SCX"));
  EXPECT_FALSE(fs::exists(configFile("")));
  EXPECT_TRUE(starts("-sc"));
  EXPECT_NE(debugLog().find("LoadLibrary Faild [Conn_EnableCheck]"), std::string::npos);
  EXPECT_EQ(platform::profile::readString(configFile(""), "CONFIG", "CHECK", "?"), "1111");
}

TEST_F(SyncoraStartTest, ThePhonesImeiChoosesItsFolderAndOneInstanceRuns) {
  recordPhone("359876543210987");
  ChildProcess first({program("Syncora"), "SC"});
  ASSERT_TRUE(pumpUntil([] { return platform::findWindow("SYNCORA", "Syncora"); },
                        std::chrono::seconds(60)));
  EXPECT_EQ(platform::profile::readString(configFile("359876543210987"), "CONFIG", "DATA", "?"),
            "00000000000000");
  // A second start ends at once and leaves the first alone.
  ChildProcess second({program("Syncora"), "SC"});
  EXPECT_EQ(second.wait(std::chrono::seconds(60)), 0);
  EXPECT_TRUE(first.running());
}

}  // namespace
}  // namespace orin::test
