// orin-phone as a user runs it: a real process against the virtual phone,
// finding the phone through LinkCore's recorded connection.
#include <gtest/gtest.h>

#include <filesystem>

#include "LinkCore.h"
#include "orin/platform/library.h"
#include "orin/platform/registry.h"
#include "song_files.h"
#include "virtual_phone_fixture.h"

namespace {

namespace fs = std::filesystem;
using orin::test::program;
using orin::test::runProgram;

// Runs the real orin-phone binary as a child process against the virtual phone started by the
// fixture.
class OrinPhoneToolTest : public orin::test::PhoneStoreTest {
 protected:
  // The program path is put first in argv. When the caller asks for no output, the output goes to
  // a local string that is thrown away.
  int run(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), program("orin-phone"));
    std::string ignored;
    return runProgram(args, output ? output : &ignored);
  }

  // Installs LinkCore in a "Common" folder; the folder.
  fs::path installLinkCore() {
    // LinkCore is linked into a Common folder, and the registry's ProductDir value points there;
    // that value is how the tool finds the install.
    fs::path common = home().path() / "Common";
    fs::create_directories(common);
    fs::create_symlink(program("LinkCore.so"), common / "LinkCore.so");
    orin::platform::registry::writeString(orin::platform::Hive::LocalMachine,
                                          "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir",
                                          common.string());
    return common;
  }

  // The launcher's check of the recorded phone, through the installed LinkCore.
  int32_t checkRecordedPhone() {
    void* module =
        orin::platform::LoadLibrary((home().path() / "Common" / "LinkCore.dll").string());
    // -100 and -101 are this test's own codes, kept apart from LinkCore's results, so a failure
    // shows whether loading the library or finding the symbol broke.
    if (!module) return -100;
    auto check = reinterpret_cast<PFN_Conn_RecordArg>(
        orin::platform::GetProcAddress(module, "Conn_IsEnableConnected"));
    // A zeroed record goes to Conn_IsEnableConnected, which checks the connection written in
    // Conninfo.ini.
    ConnCommData record{};
    const int32_t result = check ? check(&record) : -101;
    orin::platform::FreeLibrary(module);
    return result;
  }

  // Installs LinkCore and records the phone in its connection file.
  void recordPhone(int obexPort) {
    fs::path common = installLinkCore();
    // CONN_PORT and CONN_MODEM use the ports found by startPhone, so startPhone must run first.
    // For example, OBEX port 5 and modem port 4 give CONN_PORT=COM5 and CONN_MODEM=COM4.
    orin::test::writeFile((common / "Conninfo.ini").string(),
                          "[CONNINFO]\nCONN_TRANS=11\nCONN_PHONE=TAVO M100\nCONN_DEVICE=USB\n"
                          "CONN_PORT=COM" +
                              std::to_string(obexPort) + "\nCONN_MODEM=COM" +
                              std::to_string(modemPort()) + "\nCONN_IMEI=356938035643809\n");
  }
};

TEST_F(OrinPhoneToolTest, CopiesListsAndDeletesOnTheRecordedPhone) {
  orin::test::writeSong(storeDir() / "Sounds" / "on-phone.mp3", {"Here", "Ann", "", "", 40});
  // This returns the OBEX port; the external memory is named Card, and it is stored under
  // storeDir()/Card.
  int port = startPhone({"--link", "usb", "--external", "Card"});
  ASSERT_GT(port, 0);
  recordPhone(port);
  std::string out;
  ASSERT_EQ(run({"identify"}, &out), 0);
  EXPECT_NE(out.find("TAVO M100"), std::string::npos);
  EXPECT_NE(out.find("356938035643809"), std::string::npos);

  fs::path pc = home().path() / "pc";
  orin::test::writeSong(pc / "mine.mp3", {"Mine", "Bob", "", "", 60});
  // With --external, the file must land in the card's Sounds folder. The plain ls that follows
  // must not show it, which proves the two memories are listed apart.
  ASSERT_EQ(run({"put", (pc / "mine.mp3").string(), "--external"}), 0);
  EXPECT_TRUE(fs::exists(storeDir() / "Card" / "Sounds" / "mine.mp3"));
  ASSERT_EQ(run({"ls", "--external"}, &out), 0);
  // Listing lines show the file name followed by the tags as [Artist - Title].
  EXPECT_NE(out.find("mine.mp3  [Bob - Mine]"), std::string::npos);
  ASSERT_EQ(run({"ls"}, &out), 0);
  EXPECT_NE(out.find("on-phone.mp3"), std::string::npos);
  EXPECT_EQ(out.find("mine.mp3"), std::string::npos);

  fs::path to = home().path() / "to";
  fs::create_directories(to);
  ASSERT_EQ(run({"get", "on-phone.mp3", "--to", to.string()}), 0);
  EXPECT_EQ(orin::test::readFile((to / "on-phone.mp3").string()),
            orin::test::readFile((storeDir() / "Sounds" / "on-phone.mp3").string()));
  ASSERT_EQ(run({"rm", "mine.mp3", "--external"}), 0);
  EXPECT_FALSE(fs::exists(storeDir() / "Card" / "Sounds" / "mine.mp3"));
  ASSERT_EQ(run({"space"}, &out), 0);
  EXPECT_NE(out.find("Card       total 8589934592 bytes"), std::string::npos);
  ASSERT_EQ(run({"playlists"}, &out), 0);
  EXPECT_NE(out.find("0 of at most 20 playlists"), std::string::npos);
}

TEST_F(OrinPhoneToolTest, SearchRecordsThePhoneForLaterCommands) {
  orin::test::writeSong(storeDir() / "Sounds" / "found.mp3", {"Found", "", "", "", 5});
  int port = startPhone({"--link", "usb"});
  ASSERT_GT(port, 0);
  installLinkCore();
  std::string out;
  // --record writes the found phone into LinkCore's connection file, so the later ls needs no
  // --port.
  ASSERT_EQ(run({"search", "--usb", "--record"}, &out), 0);
  EXPECT_NE(out.find("COM" + std::to_string(port)), std::string::npos);
  ASSERT_EQ(run({"ls"}, &out), 0);
  EXPECT_NE(out.find("found.mp3"), std::string::npos);
}

// A USB phone whose OBEX interface has no port of its own: the search
// records its modem port, the launcher's check asks the phone there, and
// every file session switches that port to OBEX and leaves it taking AT
// commands again.
TEST_F(OrinPhoneToolTest, PhoneWithOnlyAModemPortWorksThroughIt) {
  orin::test::writeSong(storeDir() / "Sounds" / "on-phone.mp3", {"Here", "Ann", "", "", 40});
  // In usb-modem mode, startPhone reports the single port as both the OBEX and the modem port, so
  // identify must print the same COM for both.
  int port = startPhone({"--link", "usb-modem", "--imei", "356938035643809"});
  ASSERT_GT(port, 0);
  const std::string com = "COM" + std::to_string(port);
  installLinkCore();
  std::string out;
  ASSERT_EQ(run({"search", "--usb", "--record"}, &out), 0) << out;
  ASSERT_EQ(run({"identify"}, &out), 0);
  EXPECT_NE(out.find("port:      " + com + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("modem:     " + com + "\n"), std::string::npos) << out;
  EXPECT_EQ(checkRecordedPhone(), ATCM_RETURN_SUCCESS);

  ASSERT_EQ(run({"ls"}, &out), 0) << out;
  EXPECT_NE(out.find("on-phone.mp3  [Ann - Here]"), std::string::npos) << out;
  fs::path pc = home().path() / "pc";
  orin::test::writeSong(pc / "mine.mp3", {"Mine", "Bob", "", "", 60});
  ASSERT_EQ(run({"put", (pc / "mine.mp3").string()}), 0);
  EXPECT_EQ(orin::test::readFile((storeDir() / "Sounds" / "mine.mp3").string()),
            orin::test::readFile((pc / "mine.mp3").string()));
  fs::path to = home().path() / "to";
  fs::create_directories(to);
  ASSERT_EQ(run({"get", "on-phone.mp3", "--to", to.string()}), 0);
  EXPECT_EQ(orin::test::readFile((to / "on-phone.mp3").string()),
            orin::test::readFile((storeDir() / "Sounds" / "on-phone.mp3").string()));

  // After the sessions the port answers AT again, and a new session opens.
  EXPECT_EQ(checkRecordedPhone(), ATCM_RETURN_SUCCESS);
  ASSERT_EQ(run({"ls"}, &out), 0) << out;
  EXPECT_NE(out.find("mine.mp3  [Bob - Mine]"), std::string::npos) << out;
}

TEST_F(OrinPhoneToolTest, ClearExitCodes) {
  int port = startPhone();
  ASSERT_GT(port, 0);
  std::string com = "COM" + std::to_string(port);
  fs::path to = home().path() / "to";
  fs::create_directories(to);
  // The expected codes are 2 for usage errors, 3 when no phone can be reached, and 1 when an
  // operation on a reachable phone fails.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{}, 2},
      {{"fly"}, 2},
      {{"ls", "--sideways"}, 2},
      {{"identify"}, 3},  // nothing installed, nothing recorded
      {{"--port", "COM250", "ls"}, 3},
      {{"--port", com, "get", "missing.mp3", "--to", to.string()}, 1},
      {{"--port", com, "get", "../../etc/passwd", "--to", to.string()}, 1},
      {{"--port", com, "put", "/no/such/file.mp3"}, 1},
      {{"--port", com, "ls", "--external"}, 1},  // no external memory
  };
  for (const auto& [args, code] : cases) {
    std::string joined;
    // Builds a label for a failing case; {"ls", "--sideways"} becomes "ls --sideways ".
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(run(args), code) << joined;
  }
}

TEST_F(OrinPhoneToolTest, TerminalEscapesInPhoneTagsAreNotPrinted) {
  orin::test::writeSong(storeDir() / "Sounds" / "evil.mp3",
                        {"\x1b]0;owned\x07Title", "\x1b[2JArtist", "", "", 5});
  int port = startPhone();
  ASSERT_GT(port, 0);
  std::string out;
  ASSERT_EQ(run({"--port", "COM" + std::to_string(port), "ls"}, &out), 0);
  // Each ESC and BEL in a tag is printed as '?', while the rest of the tag text stays.
  EXPECT_NE(out.find("[?[2JArtist - ?]0;owned?Title]"), std::string::npos) << out;
  // No raw ESC or BEL may appear anywhere in the output.
  EXPECT_EQ(out.find_first_of("\x1b\x07"), std::string::npos);
}

}  // namespace
