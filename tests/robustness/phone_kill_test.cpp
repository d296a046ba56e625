// The virtual phone killed with SIGKILL, or pulled out by its own "vanish",
// at a known request of every step of a Ferrylink session, and killed at
// every AT command of LinkCore's connection check. Each time the call fails
// once, the port and every lock are let go, no half file stays on either
// side, and a fresh phone connects at once.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Ferrylink.h"
#include "LinkCore.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/library.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "orin/platform/window.h"
#include "phone_process.h"
#include "song_files.h"
#include "test_home.h"
#include "test_lines.h"

namespace fs = std::filesystem;
using namespace orin;
using namespace orin::robustness;
using platform::WindowMessage;

namespace {

constexpr int32_t kUsb = 11;
constexpr uint64_t kSongBytes = 512 << 10;  // eight OBEX packets
constexpr int kPlaylistEntries = 3000;      // about 100 KB: two packets

enum class Step { Connect, Listing, ToPhone, ToPc, PlaylistUpload };
enum class End { Killed, Vanished };

struct KillPoint {
  const char* what;
  Step step;
  // The request at which the phone stops: "OPERATION:N", counted from the
  // phone's start. Connecting takes CONNECT and one GET (the capability
  // object); reading the song list one GET (the media index).
  const char* point;
  std::vector<std::string> faults = {};
};

const KillPoint kPoints[] = {
    {"connect: CONNECT", Step::Connect, "connect:1"},
    {"connect: capability object", Step::Connect, "get:1"},
    {"song list: media index", Step::Listing, "get:2"},
    {"song list: folder listing of a phone without media index",
     Step::Listing,
     "get:2",
     {"noindex"}},
    {"song to the phone: third packet", Step::ToPhone, "put:3"},
    {"song to the PC: third packet", Step::ToPc, "get:5"},
    {"playlist upload: first packet", Step::PlaylistUpload, "put:1"},
};

std::string fileList(const std::vector<fs::path>& files) {
  std::string list;
  for (const auto& f : files) list += f.string() + '\0';
  return list + '\0';
}

// Files below a folder that a finished copy never leaves: temporaries and
// other hidden files.
std::vector<fs::path> leftovers(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (platform::isAtomicTemporaryName(name) || name[0] == '.') found.push_back(it->path());
  }
  return found;
}

// A file that is either missing or exactly `whole`.
void expectMissingOrWhole(const fs::path& file, const std::string& whole) {
  if (fs::exists(file)) {
    EXPECT_TRUE(test::readFile(file.string()) == whole) << "torn " << file;
  }
}

std::string playlistText() {
  std::string text;
  for (int i = 0; i < kPlaylistEntries; ++i)
    text += (i ? ":" : "") + std::string("Sounds/album/song") + std::to_string(i) + ".mp3>F";
  return text + "\n";
}

class PhoneKillTest : public test::HomeTest {
 protected:
  void SetUp() override {
    pcSong_ = home().path() / "source" / "new.mp3";
    test::writeSong(pcSong_, {"New", "", "", "", 0, kSongBytes});
    playlist_ = home().path() / "source" / "Mix.pls";
    test::writeFile(playlist_.string(), playlistText());
  }

  void run(const KillPoint& point, End end, int round);

  fs::path pcSong_, playlist_;
  platform::MessageQueue window_;
};

void PhoneKillTest::run(const KillPoint& point, End end, int round) {
  const fs::path base = home().path() / ("round" + std::to_string(round));
  const fs::path store = base / "phone", mirror = base / "orin3g", pc = base / "pc";
  test::writeSong(store / "Sounds" / "song.mp3", {"Song", "Ann", "", "", 0, kSongBytes});
  test::writeSong(store / "Sounds" / "more" / "other.mp3", {"Other", "", "", "", 20});
  fs::create_directories(pc);
  const std::string internal = (mirror / "Sounds").string();
  ASSERT_EQ(Fery_Initalize(window_.handle(), mirror.c_str()), 1);
  const size_t descriptors = openDescriptors(), threadCount = threads();

  auto faults = point.faults;
  faults.push_back((end == End::Killed ? "halt:" : "vanish:") + std::string(point.point));
  auto phone = std::make_unique<PhoneProcess>(store, faults);
  ASSERT_GT(phone->port(), 0);
  const std::string device = phone->device();

  // Killed: once the phone has handled the request and withheld its
  // answer; a copy under way must then be half done.
  bool halted = false;
  size_t halfCopies = 0;
  std::thread killer;
  if (end == End::Killed) {
    killer = std::thread([&] {
      halted = phone->process().waitForLine("halted", std::chrono::seconds(60)).has_value();
      halfCopies = leftovers(store).size() + leftovers(pc).size();
      ::kill(phone->process().pid(), SIGKILL);
      phone->process().wait(std::chrono::seconds(30));
    });
  }

  int32_t result = 1;
  char model[FERY_TEXT_MAX] = {};
  const int32_t connected = Fery_Connect(phone->port(), model, window_.handle(), kUsb);
  switch (point.step) {
    case Step::Connect: result = connected; break;
    case Step::Listing: result = connected && Fery_GetAllSoundFiles(window_.handle()); break;
    case Step::ToPhone:
      result = connected &&
               Fery_SendToPhone(fileList({pcSong_}).c_str(), internal.c_str(), 0, window_.handle());
      break;
    case Step::ToPc:
      result = connected && Fery_GetAllSoundFiles(window_.handle()) &&
               Fery_SendToPC(fileList({mirror / "Sounds" / "song.mp3"}).c_str(), pc.c_str(),
                             window_.handle());
      break;
    case Step::PlaylistUpload:
      result = connected && Fery_AddPlaylist(playlist_.c_str(), "Mix", window_.handle());
      break;
  }
  if (killer.joinable()) killer.join();
  EXPECT_EQ(result, 0);
  if (end == End::Killed) {
    EXPECT_TRUE(halted) << "the phone never reached " << point.point;
    const bool copying = point.step == Step::ToPhone || point.step == Step::ToPc ||
                         point.step == Step::PlaylistUpload;
    EXPECT_EQ(halfCopies, copying ? 1u : 0u) << "the kill did not fall inside the copy";
  }
  if (point.step != Step::Connect) {
    EXPECT_EQ(connected, 1) << "the phone stopped too early";
  }

  // Told once: at most one notice, one end of the job, one word to the agent.
  int agents = 0, notices = 0, done = 0;
  for (const WindowMessage& m : window_.drain()) {
    if (m.message == FERY_MSG_AGENT) {
      ++agents;
      EXPECT_EQ(m.wParam, uintptr_t(FERY_AGENT_LINE_LOST));
    }
    notices += m.message == FERY_MSG_NOTICE;
    if (m.message == FERY_MSG_PROGRESS) {
      const auto* progress = reinterpret_cast<const FeryProgress*>(m.wParam);
      if (progress->code == FERY_PROGRESS_DONE) {
        ++done;
        EXPECT_EQ(progress->result, 0);
      }
    }
  }
  // A connect that fails says so by its result only.
  EXPECT_EQ(agents, point.step == Step::Connect ? 0 : 1);
  EXPECT_LE(notices, 1);
  const bool transfer = point.step == Step::ToPhone || point.step == Step::ToPc;
  EXPECT_EQ(done, transfer ? 1 : 0);
  EXPECT_EQ(Fery_GetTotalSpace64(internal.c_str(), 0), 0u) << "the session outlived the phone";
  std::printf("%s, %s: %d agent message(s), %d notice(s), %d job end(s)\n", point.what,
              end == End::Killed ? "killed" : "vanished", agents, notices, done);

  // The port and every lock let go; no half file on the PC.
  phone.reset();
  EXPECT_EQ(descriptorsOf(device), 0u);
  EXPECT_EQ(openDescriptors(), descriptors);
  EXPECT_EQ(threads(), threadCount);
  EXPECT_TRUE(heldLocks().empty()) << heldLocks().front();
  EXPECT_TRUE(leftovers(pc).empty()) << leftovers(pc).front();
  EXPECT_TRUE(leftovers(mirror).empty()) << leftovers(mirror).front();
  expectMissingOrWhole(pc / "song.mp3", test::readFile((store / "Sounds" / "song.mp3").string()));

  // A fresh phone on the same store shows no half file and connects at once.
  PhoneProcess fresh(store, {});
  ASSERT_GT(fresh.port(), 0);
  EXPECT_TRUE(leftovers(store).empty()) << leftovers(store).front();
  expectMissingOrWhole(store / "Sounds" / "new.mp3", test::readFile(pcSong_.string()));
  expectMissingOrWhole(store / "Playlists" / "Mix.pls", playlistText());
  ASSERT_EQ(Fery_Connect(fresh.port(), model, window_.handle(), kUsb), 1);
  EXPECT_EQ(Fery_GetAllSoundFiles(window_.handle()), 1);
  EXPECT_TRUE(fs::exists(mirror / "Sounds" / "more" / "other.mp3"));
  EXPECT_EQ(Fery_Disconnect(), 1);
  window_.drain();
}

TEST_F(PhoneKillTest, EveryStepSurvivesThePhoneKilledOrPulledOut) {
  int round = 0;
  for (const KillPoint& point : kPoints) {
    for (End end : {End::Killed, End::Vanished}) {
      SCOPED_TRACE(std::string(point.what) + (end == End::Killed ? ", killed" : ", vanished"));
      run(point, end, ++round);
      if (HasFatalFailure()) return;
    }
  }
  std::printf("%d kill points, each killed and vanished\n", round / 2);
}

// LinkCore's connection check (Conn_IsEnableConnected) with the phone killed
// at its first AT command, then its second, and so on until the check no
// longer reaches the command.
TEST_F(PhoneKillTest, TheConnectionCheckSurvivesThePhoneKilledAtEveryCommand) {
  platform::registry::writeString(platform::Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common",
                                  "ProductDir", home().path().string());
  platform::ModuleHandle linkCore = platform::LoadLibrary(test::binDir() + "/LinkCore.dll");
  ASSERT_NE(linkCore, nullptr);
  auto check = reinterpret_cast<PFN_Conn_RecordArg>(
      platform::GetProcAddress(linkCore, "Conn_IsEnableConnected"));
  ASSERT_NE(check, nullptr);
  test::LauncherWindow launcher;
  ASSERT_TRUE(launcher.ready());
  const std::string connInfo = home().file("Conninfo.ini");
  auto registerPhone = [&](int port) {
    for (const auto& [key, text] : std::vector<std::pair<const char*, std::string>>{
             {"CONN_TRANS", "11"},
             {"CONN_PHONE", "TAVO M100"},
             {"CONN_DEVICE", "USB"},
             {"CONN_PORT", "COM" + std::to_string(port)},
             {"CONN_IMEI", "356938035643809"}})
      platform::profile::writeString(connInfo, "CONNINFO", key, text);
  };

  int killed = 0;
  for (int command = 1; command < 20; ++command) {
    SCOPED_TRACE("killed at AT command " + std::to_string(command));
    const size_t descriptors = openDescriptors(), threadCount = threads();
    auto phone =
        std::make_unique<PhoneProcess>(std::vector<std::string>{"halt:" + std::to_string(command)});
    ASSERT_GT(phone->port(), 0);
    const std::string device = phone->device();
    registerPhone(phone->port());
    const std::string record = test::readFile(connInfo);

    std::atomic<bool> checked{false};
    bool halted = false;
    std::thread killer([&] {
      while (!halted && !checked) {
        auto line = phone->process().readLine(std::chrono::milliseconds(100));
        halted = line && *line == "halted";
      }
      if (!halted) return;
      ::kill(phone->process().pid(), SIGKILL);
      phone->process().wait(std::chrono::seconds(30));
    });
    const int32_t result = check(nullptr);
    checked = true;
    killer.join();
    if (!halted) {
      // The check needs fewer commands: it ran to its end.
      EXPECT_EQ(result, ATCM_RETURN_SUCCESS);
      EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_CONNECTED_USB});
      break;
    }
    ++killed;
    EXPECT_EQ(result, ATCM_RETURN_NOANSWER);
    EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_DISCONNECTED});
    EXPECT_EQ(test::readFile(connInfo), record) << "a failed check changed the record";
    phone.reset();
    EXPECT_EQ(descriptorsOf(device), 0u);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(threads(), threadCount);
    EXPECT_TRUE(heldLocks().empty()) << heldLocks().front();

    PhoneProcess fresh(std::vector<std::string>{});
    ASSERT_GT(fresh.port(), 0);
    registerPhone(fresh.port());
    EXPECT_EQ(check(nullptr), ATCM_RETURN_SUCCESS);
    EXPECT_EQ(launcher.takeMessages(), std::vector<uint32_t>{CONN_MSG_CONNECTED_USB});
    if (HasFatalFailure()) break;
  }
  EXPECT_GT(killed, 0);
  std::printf("connection check: killed at each of its %d AT commands\n", killed);
  platform::FreeLibrary(linkCore);
}

}  // namespace
