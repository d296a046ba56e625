// A hundred Ferrylink sessions with one virtual phone in one process: after
// them this process holds the descriptors, threads and runtime files it held
// after the first, and its resident memory has grown by less than 5 %.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Ferrylink.h"
#include "orin/platform/window.h"
#include "phone_process.h"
#include "song_files.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin;
using namespace orin::robustness;

// Under AddressSanitizer freed memory is held back for a while to catch late
// uses; resident memory would then measure that hold instead of this
// process. (Other tests catch late uses in the same code.)
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

constexpr int32_t kUsb = 11;
constexpr int kCycles = 100;

// Resident memory, from /proc/self/statm.
uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

struct Held {
  size_t descriptors, threads, runtimeFiles, locks;
  bool operator==(const Held&) const = default;
};

Held held() { return {openDescriptors(), threads(), runtimeFiles().size(), heldLocks().size()}; }

class FerrylinkCyclesTest : public test::HomeTest {};

TEST_F(FerrylinkCyclesTest, AHundredSessionsLeaveNothingBehind) {
  const fs::path store = home().path() / "phone", mirror = home().path() / "orin3g";
  for (int i = 0; i < 20; ++i)
    test::writeSong(store / "Sounds" / ("song" + std::to_string(i) + ".mp3"),
                    {"Song " + std::to_string(i), "Ann", "Album", "Pop", 40});
  PhoneProcess phone(store, {});
  ASSERT_GT(phone.port(), 0);
  platform::MessageQueue window;
  ASSERT_EQ(Fery_Initalize(window.handle(), mirror.c_str()), 1);

  // One session: connect, read the song list, disconnect.
  auto session = [&] {
    char model[FERY_TEXT_MAX] = {};
    ASSERT_EQ(Fery_Connect(phone.port(), model, window.handle(), kUsb), 1);
    ASSERT_EQ(Fery_GetAllSoundFiles(window.handle()), 1);
    ASSERT_EQ(Fery_Disconnect(), 1);
    EXPECT_TRUE(window.drain().empty());  // nothing to tell
  };
  session();  // warm-up
  ASSERT_FALSE(HasFailure());
  const Held before = held();
  const uint64_t residentBefore = residentBytes();
  for (int i = 0; i < kCycles && !HasFailure(); ++i) session();
  const Held after = held();
  const uint64_t residentAfter = residentBytes();

  EXPECT_EQ(descriptorsOf(phone.device()), 0u);
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.runtimeFiles, before.runtimeFiles);
  EXPECT_EQ(after.locks, before.locks);
  const double growth =
      100.0 * (double(residentAfter) - double(residentBefore)) / double(residentBefore);
  EXPECT_LT(growth, 5.0) << residentBefore << " -> " << residentAfter << " bytes";
  std::printf(
      "%d sessions: descriptors %zu -> %zu, threads %zu -> %zu, runtime files %zu -> %zu, "
      "held locks %zu -> %zu, resident %.1f -> %.1f MiB (%+.2f %%)\n",
      kCycles, before.descriptors, after.descriptors, before.threads, after.threads,
      before.runtimeFiles, after.runtimeFiles, before.locks, after.locks,
      residentBefore / 1048576.0, residentAfter / 1048576.0, growth);
}

}  // namespace
