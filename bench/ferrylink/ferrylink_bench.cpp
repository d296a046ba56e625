// Ferrylink over the virtual phone: a 20 MB song each way beside a raw copy
// of the same bytes through a pseudo-terminal pair configured like the
// phone's, and connect + mirror of phones holding 200, 2,000 and 10,000
// songs. Run: build/bin/ferrylink_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "Ferrylink.h"
#include "child_process.h"
#include "orin/platform/library.h"
#include "song_files.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using orin::test::ChildProcess;

// Used both as the size of the written test song and as the length of the raw copy: 20 << 20 is
// 20,971,520 bytes.
constexpr uint64_t kSongBytes = 20ull << 20;

// Each path is followed by a NUL and one more NUL closes the list, so {a, b} gives a\0b\0\0;
// callers pass c_str(), which reaches the embedded NULs because the bytes are contiguous.
std::string fileList(const std::vector<fs::path>& files) {
  std::string list;
  for (const auto& f : files) list += f.string() + '\0';
  return list + '\0';
}

struct Phone {
  std::unique_ptr<ChildProcess> process;
  int obexPort = -1;
};

// Reads the first three lines the phone prints; a line containing OBEX yields the port, parsed by
// stoi from its fourth character on, which stops at the first non-digit. Without such a line
// obexPort stays -1.
Phone startPhone(const fs::path& store) {
  Phone phone;
  phone.process = std::make_unique<ChildProcess>(std::vector<std::string>{
      orin::test::program("orin-virtual-phone"), "--store", store.string(), "--link", "usb"});
  for (int i = 0; i < 3; ++i) {
    auto line = phone.process->readLine();
    if (line && line->find("OBEX") != std::string::npos)
      phone.obexPort = std::stoi(line->substr(3));
  }
  return phone;
}

// Success means Fery_Connect returned exactly 1; the local model buffer is not read afterwards.
bool connectTo(const Phone& phone, const fs::path& root) {
  Fery_Initalize(0, root.c_str());
  char model[FERY_TEXT_MAX];
  return Fery_Connect(phone.obexPort, model, 0, 11) == 1;
}

// The raw line: 20 MB written into one side of a pty pair in raw mode and
// read from the other, in 64 KB pieces as the transfer sends them.
// Argument 0: PC to phone (the PC's side written), 1: phone to PC.
void BM_RawPtyCopy(benchmark::State& state) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  // tcgetattr comes first so cfmakeraw changes only the line-discipline fields: raw mode turns off
  // echo, line buffering and byte translation, so the bytes pass through unchanged.
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  cfsetspeed(&raw, B115200);
  tcsetattr(slave, TCSANOW, &raw);
  // With 65535-byte pieces the copy is 320 full writes (320 × 65535 = 20,971,200) plus a final
  // write of the remaining 320 bytes.
  std::vector<char> piece(65535, 'x');
  // Argument 0 writes the slave side and reads the master; argument 1 does the reverse.
  int from = state.range(0) == 0 ? slave : master, to = state.range(0) == 0 ? master : slave;
  for (auto _ : state) {
    // The reader runs beside the writer because a pty holds only a small buffer, and writing all
    // 20 MB before reading would block once it fills.
    std::thread reader([&] {
      std::vector<char> buffer(65536);
      uint64_t got = 0;
      while (got < kSongBytes) {
        ssize_t n = read(to, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
      }
    });
    for (uint64_t sent = 0; sent < kSongBytes;) {
      ssize_t n = write(from, piece.data(), std::min<uint64_t>(piece.size(), kSongBytes - sent));
      if (n <= 0) break;
      sent += static_cast<uint64_t>(n);
    }
    reader.join();
  }
  // Throughput is reported from the nominal 20 MB per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSongBytes));
  close(master);
  close(slave);
}
BENCHMARK(BM_RawPtyCopy)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_SongToPhone(benchmark::State& state) {
  orin::test::TempHome home;
  fs::path pc = home.path() / "pc";
  orin::test::writeSong(pc / "big.mp3", {"Big", "", "", "", 0, kSongBytes});
  Phone phone = startPhone(home.path() / "phone");
  if (!connectTo(phone, home.path() / "orin3g")) {
    state.SkipWithError("no phone");
    return;
  }
  std::string list = fileList({pc / "big.mp3"});
  std::string mirror = (home.path() / "orin3g" / "Sounds").string();
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed: the phone's copy from the previous iteration is removed so each send writes the
    // whole file again; std::filesystem::remove just returns false when the file is absent.
    fs::remove(home.path() / "phone" / "Sounds" / "big.mp3");
    state.ResumeTiming();
    if (!Fery_SendToPhone(list.c_str(), mirror.c_str(), 0, 0)) state.SkipWithError("send failed");
  }
  // The byte count comes from the file's size on disk rather than from kSongBytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(pc / "big.mp3")));
  Fery_Disconnect();
}
BENCHMARK(BM_SongToPhone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SongToPc(benchmark::State& state) {
  orin::test::TempHome home;
  orin::test::writeSong(home.path() / "phone" / "Sounds" / "big.mp3",
                        {"Big", "", "", "", 0, kSongBytes});
  Phone phone = startPhone(home.path() / "phone");
  // The song sits in the phone's store before the phone starts, and Fery_GetAllSoundFiles runs
  // before timing, so the loop times only the copy to the PC; the earlier copy in pc is not
  // removed between iterations.
  if (!connectTo(phone, home.path() / "orin3g") || !Fery_GetAllSoundFiles(0)) {
    state.SkipWithError("no phone");
    return;
  }
  fs::path pc = home.path() / "pc";
  fs::create_directories(pc);
  std::string list = fileList({home.path() / "orin3g" / "Sounds" / "big.mp3"});
  for (auto _ : state) {
    if (!Fery_SendToPC(list.c_str(), pc.c_str(), 0)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(pc / "big.mp3")));
  Fery_Disconnect();
}
BENCHMARK(BM_SongToPc)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A phone store of `count` small tagged songs, made once per count.
const fs::path& storeWith(int count) {
  // Stores live for the whole process, keyed by count, so repeated runs of one count reuse the
  // files; homes[count] inserts an empty pointer on first use.
  static std::map<int, std::unique_ptr<orin::test::TempHome>> homes;
  auto& home = homes[count];
  if (!home) {
    home = std::make_unique<orin::test::TempHome>();
    fs::path songs = home->path() / "phone" / "Sounds";
    fs::path first = songs / "song00000.mp3";
    orin::test::writeSong(first, {"Song", "Artist", "Album", "Pop", 4});
    // One tagged song is written and then copied count - 1 times, grouped 100 to a folder by i /
    // 100: i = 250 gives album002/song00250.mp3, and 10,000 songs reach album099.
    for (int i = 1; i < count; ++i) {
      char name[48];
      snprintf(name, sizeof name, "album%03d/song%05d.mp3", i / 100, i);
      fs::create_directories((songs / name).parent_path());
      fs::copy_file(first, songs / name);
    }
  }
  return home->path();
}

// Connect and mirror on a freshly started phone (its tag cache cold).
void BM_ConnectAndMirror(benchmark::State& state) {
  const fs::path& base = storeWith(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed: a new phone process and an emptied orin3g for each iteration, so the timed connect
    // and mirror start with a cold phone and no mirror on the PC.
    Phone phone = startPhone(base / "phone");
    fs::remove_all(base / "orin3g");
    state.ResumeTiming();
    if (!connectTo(phone, base / "orin3g") || !Fery_GetAllSoundFiles(0))
      state.SkipWithError("mirror failed");
    // Disconnect and the phone's teardown are untimed; resetting the pointer destroys the
    // ChildProcess before the next iteration starts another.
    state.PauseTiming();
    Fery_Disconnect();
    phone.process.reset();
    state.ResumeTiming();
  }
  state.counters["songs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ConnectAndMirror)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orin::test::TempHome home;  // the registry and runtime folder of this run
  // Sets ORIN_BIN_DIR to the program's folder only when it is not already set, before any
  // benchmark starts a phone.
  if (!getenv("ORIN_BIN_DIR")) setenv("ORIN_BIN_DIR", orin::platform::programDir().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
