// A client killed in the middle of a transfer must not lock later clients
// out: orin-phone is SIGKILLed while it sends a large song, and the next
// orin-phone finds the phone usable and nothing half-written left.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "orin/platform/atomic_file.h"
#include "virtual_phone_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orin::test::ChildProcess;
using orin::test::program;

// One phone set-up: name labels the instance, phoneArgs go to the virtual phone, and bluetooth
// adds --bluetooth to every orin-phone call.
struct Case {
  const char* name;
  std::vector<std::string> phoneArgs;
  bool bluetooth;
};

class KilledClientTest : public orin::test::PhoneStoreTest,
                         public ::testing::WithParamInterface<Case> {
 protected:
  // Builds an orin-phone command for the phone's port, e.g. port 5 with Bluetooth gives orin-phone
  // --port COM5 --bluetooth followed by args.
  std::vector<std::string> tool(std::vector<std::string> args) const {
    std::vector<std::string> argv = {program("orin-phone"), "--port",
                                     "COM" + std::to_string(port_)};
    if (GetParam().bluetooth) argv.push_back("--bluetooth");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // True while Sounds holds a file with an atomic-file temporary name; a missing folder sets ec,
  // the loop runs empty and the answer is false.
  bool transferUnderWay() const {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(storeDir() / "Sounds", ec))
      if (orin::platform::isAtomicTemporaryName(item.path().filename().string())) return true;
    return false;
  }

  // -1 until the test has started the phone.
  int port_ = -1;
};

TEST_P(KilledClientTest, TheNextClientIsServedAndNoTemporaryStays) {
  fs::create_directories(storeDir() / "Sounds");
  std::ofstream(storeDir() / "Sounds" / "resident.mp3") << "resident";
  port_ = startPhone(GetParam().phoneArgs);
  ASSERT_GT(port_, 0);
  fs::path song = home().path() / "big.mp3";
  // 24 << 20 is 24 MiB, large enough for the put to be caught in the middle.
  std::ofstream(song) << std::string(24 << 20, 'b');

  // A second round shows a killed transfer also leaves nothing that spoils the next one.
  for (int round = 0; round < 2; ++round) {
    {
      ChildProcess put(tool({"put", song.string()}));
      // Polls each millisecond until a temporary appears, the client exits, or 30 seconds pass.
      const auto giveUp = std::chrono::steady_clock::now() + 30s;
      while (!transferUnderWay() && put.running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
      ASSERT_TRUE(transferUnderWay()) << "the transfer never started";
      // SIGKILL gives the client no chance to clean up; wait reaps it before the next client
      // starts.
      kill(put.pid(), SIGKILL);
      put.wait();
    }
    std::string output;
    EXPECT_EQ(orin::test::runProgram(tool({"ls"}), &output), 0) << "round " << round << output;
    EXPECT_NE(output.find("resident.mp3"), std::string::npos) << output;
    EXPECT_FALSE(transferUnderWay()) << "round " << round;
    // The song never appears under its final name, so only a completed transfer would publish it.
    EXPECT_FALSE(fs::exists(storeDir() / "Sounds" / "big.mp3"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Phones, KilledClientTest,
    ::testing::Values(Case{"Usb", {"--link", "usb"}, false},
                      Case{"UsbSlowAnswers", {"--link", "usb", "--fault", "slow:50"}, false},
                      Case{"Bluetooth", {"--link", "bluetooth"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
