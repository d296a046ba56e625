// gammu and obexftp, as a user runs them, against the virtual phone on its
// pseudo-terminals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using orin::test::ChildProcess;

bool installed(const char* tool) {
  return orin::test::runProgram({"/bin/sh", "-c", std::string("command -v ") + tool}) == 0;
}

// The device path of each port the phone reports ready.
std::vector<std::string> startPhone(std::unique_ptr<ChildProcess>& phone,
                                    std::vector<std::string> args, int ports) {
  args.insert(args.begin(), orin::test::program("orin-virtual-phone"));
  phone = std::make_unique<ChildProcess>(args);
  std::vector<std::string> devices;
  for (int i = 0; i < ports; ++i) {
    std::istringstream line(phone->readLine().value_or(""));
    std::string com, device;
    line >> com >> device;
    devices.push_back(device);
  }
  return devices;
}

// Runs a shell command line in `dir`; its exit code, output in *output.
int runIn(const fs::path& dir, const std::string& command, std::string* output) {
  return orin::test::runProgram(
      {"/bin/sh", "-c", "cd '" + dir.string() + "' && " + command + " 2>&1"}, output,
      std::chrono::seconds(60));
}

struct Personality {
  const char* link;
  int ports;
  int obexPort;  // index of the port obexftp uses
};

class ToolsTest : public orin::test::HomeTest, public ::testing::WithParamInterface<Personality> {
 protected:
  void SetUp() override {
    if (!installed("obexftp") || !installed("gammu")) GTEST_SKIP() << "gammu or obexftp missing";
    store_ = home().path() / "store";
    work_ = home().path() / "work";
    fs::create_directories(store_ / "Sounds");
    fs::create_directories(work_);
    std::ofstream(store_ / "Sounds" / "song.mp3") << "song bytes";
    devices_ = startPhone(phone_, {"--link", GetParam().link, "--store", store_.string()},
                          GetParam().ports);
    ASSERT_EQ(devices_.size(), static_cast<size_t>(GetParam().ports));
  }

  // obexftp's exit code tells only a failed request apart (the OBEX
  // response code without its final bit); what it did is checked instead.
  std::string obexftp(const std::string& args, int* exitCode = nullptr) {
    std::string output;
    int code = runIn(work_, "obexftp -t " + devices_[GetParam().obexPort] + " " + args, &output);
    if (exitCode) *exitCode = code;
    return output;
  }

  fs::path store_, work_;
  std::unique_ptr<ChildProcess> phone_;
  std::vector<std::string> devices_;
};

TEST_P(ToolsTest, ObexftpListsGetsAndPuts) {
  EXPECT_NE(obexftp("-l").find("<folder name=\"Sounds\"/>"), std::string::npos);
  // A named listing is of the named folder, not of the current one.
  std::string sounds = obexftp("-l Sounds");
  EXPECT_NE(sounds.find("<file name=\"song.mp3\" size=\"10\"/>"), std::string::npos) << sounds;
  EXPECT_EQ(sounds.find("Playlists"), std::string::npos) << sounds;
  int exitCode = 0;
  EXPECT_EQ(obexftp("-l Nowhere", &exitCode).find("<folder-listing"), std::string::npos);
  EXPECT_EQ(exitCode, 0xC4 & 0x7F);  // Not Found

  obexftp("-c Sounds -g song.mp3");
  EXPECT_EQ(orin::test::readFile((work_ / "song.mp3").string()), "song bytes");
  std::ofstream(work_ / "new.mp3") << "new song";
  obexftp("-c Sounds -p new.mp3");
  EXPECT_EQ(orin::test::readFile((store_ / "Sounds" / "new.mp3").string()), "new song");
}

TEST_P(ToolsTest, GammuIdentifiesThePhone) {
  fs::path config = home().path() / "gammurc";
  std::ofstream(config) << "[gammu]\ndevice = " << devices_[0] << "\nconnection = at\n";
  std::string output;
  EXPECT_EQ(runIn(work_, "gammu -c '" + config.string() + "' identify", &output), 0) << output;
  EXPECT_NE(output.find("TAVO M100"), std::string::npos) << output;
  EXPECT_NE(output.find("356938035643809"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Links, ToolsTest,
                         ::testing::Values(Personality{"usb", 2, 1},
                                           Personality{"bluetooth", 1, 0}),
                         [](const auto& info) { return std::string(info.param.link); });

}  // namespace
