// Time of the phone checks of LinkCore against the virtual phone, next to
// the fixed sleeps one check must take (50 ms before the write, 20 ms
// before the first read cycle, 10 ms into it), measured in the same run.
//
//   bench_linkcore [--benchmark_...]   run from the build folder's bin/ or
//                                      with ORIN_BIN_DIR set
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "LinkCore.h"
#include "child_process.h"
#include "orin/platform/library.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "test_home.h"

namespace {

namespace platform = orin::platform;
using namespace std::chrono_literals;

// The sleeps that lie on the path of one successful check.
constexpr std::chrono::milliseconds kFixedSleeps[] = {50ms, 20ms, 10ms};

void fixedSleeps() {
  for (auto sleep : kFixedSleeps) std::this_thread::sleep_for(sleep);
}

// One suite set up for the whole run: a home, the registered phone, the
// library loaded.
struct Suite {
  orin::test::TempHome home;
  std::optional<orin::test::ChildProcess> phone;
  std::string port;
  platform::ModuleHandle module = nullptr;

  Suite() {
    platform::registry::writeString(platform::Hive::LocalMachine,
                                    "SOFTWARE\\Orin PC SUITE2\\Common", "ProductDir",
                                    home.path().string());
    phone.emplace(std::vector<std::string>{orin::test::program("orin-virtual-phone")});
    if (std::optional<std::string> line = phone->readLine())
      port = line->substr(0, line->find(' '));
    const std::string file = home.file("Conninfo.ini");
    for (auto [key, value] : {std::pair{"CONN_TRANS", std::string("11")},
                              {"CONN_PHONE", std::string("TAVO M100")},
                              {"CONN_DEVICE", std::string("USB")},
                              {"CONN_PORT", port},
                              {"CONN_IMEI", std::string("356938035643809")}})
      platform::profile::writeString(file, "CONNINFO", key, value);
    module = platform::LoadLibrary(orin::test::binDir() + "/LinkCore.dll");
  }
  template <typename F>
  F bind(const char* name) const {
    return reinterpret_cast<F>(platform::GetProcAddress(module, name));
  }
};

Suite& suite() {
  static Suite instance;
  return instance;
}

double g_floorSeconds = 0;

void BM_FixedSleepFloor(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) fixedSleeps();
  g_floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(state.iterations());
  state.counters["floor_ms"] = g_floorSeconds * 1e3;
  std::chrono::milliseconds nominal{0};
  for (auto sleep : kFixedSleeps) nominal += sleep;
  state.counters["sum_of_sleeps_ms"] = static_cast<double>(nominal.count());
}

template <typename Check>
void runCheck(benchmark::State& state, Check check) {
  if (!suite().module || suite().port.empty()) {
    state.SkipWithError("LinkCore or the virtual phone is not available");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (check() != ATCM_RETURN_SUCCESS) {
      state.SkipWithError("the check failed");
      return;
    }
  }
  const double perCall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["floor_ms"] = g_floorSeconds * 1e3;
  state.counters["ratio_to_floor"] = g_floorSeconds > 0 ? perCall / g_floorSeconds : 0;
}

void BM_IsVaildConnectInfo(benchmark::State& state) {
  auto probe = suite().bind<PFN_Conn_IsVaildConnectInfo>("Conn_IsVaildConnectInfo");
  const std::string port = suite().port;
  runCheck(state, [&] { return probe("USB", port.c_str(), "TAVO M100"); });
}

void BM_IsEnableConnected(benchmark::State& state) {
  auto check = suite().bind<PFN_Conn_RecordArg>("Conn_IsEnableConnected");
  ConnCommData record{};
  runCheck(state, [&] { return check(&record); });
}

BENCHMARK(BM_FixedSleepFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_IsVaildConnectInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_IsEnableConnected)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
