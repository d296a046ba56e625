// The device search against virtual phones, next to the time the fixed
// sleeps of a one-port-after-another search would take on its own.
//
//   bench_discovery [--benchmark_...]   run from the build folder's bin/ or
//                                       with ORIN_BIN_DIR set
//
// Sleeps of one exchange with a phone that answers at once: 50 ms before
// the write, 20 ms before the read cycle, 10 ms into it. A silent port
// costs 50 + 20 ms, a whole empty read cycle (50 turns of 10 + 50 ms), 20 ms
// and a second empty cycle before the silence limit ends the send.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "orin/connlib/discovery.h"
#include "test_home.h"

namespace {

using orin::test::ChildProcess;

constexpr double kAnsweredExchangeMs = 50 + 20 + 10;
constexpr double kEmptyCycleMs = 50 * (10 + 50);
constexpr double kSilentExchangeMs = 50 + 20 + kEmptyCycleMs + 20 + kEmptyCycleMs;

// Phones plugged in for one benchmark, in a home of their own.
class Bench {
 public:
  void addPhone(std::vector<std::string> args, int ports) {
    args.insert(args.begin(), orin::test::program("orin-virtual-phone"));
    phones_.push_back(std::make_unique<ChildProcess>(args));
    for (int i = 0; i < ports; ++i) phones_.back()->readLine();
  }

 private:
  orin::test::TempHome home_;
  std::vector<std::unique_ptr<ChildProcess>> phones_;
};

void runSearch(benchmark::State& state, int kind, size_t expectedRecords, double specSleepsMs) {
  for (auto _ : state) {
    size_t records = 0;
    auto outcome = orin::connlib::SearchPhones(kind, [&](const ConnCommData&) { ++records; });
    if (outcome.result != 1 || records != expectedRecords) {
      state.SkipWithError("the search did not find the phones");
      return;
    }
  }
  state.counters["spec_sleeps_ms"] = specSleepsMs;
}

void BM_UsbSearch(benchmark::State& state) {
  Bench bench;
  bench.addPhone({"--link", "usb"}, 2);
  runSearch(state, CONN_KIND_USB, 1, 2 * kAnsweredExchangeMs);  // model probe + IMEI query
}
BENCHMARK(BM_UsbSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BluetoothSearch(benchmark::State& state) {
  Bench bench;
  bench.addPhone({"--link", "bluetooth"}, 1);
  runSearch(state, CONN_KIND_BLUETOOTH, 1, 2 * kAnsweredExchangeMs);
}
BENCHMARK(BM_BluetoothSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight data-modem ports, six of them silent: one after another the
// silences add up; probed side by side they overlap.
void BM_EightCandidatesSixSilent(benchmark::State& state) {
  Bench bench;
  for (int i = 0; i < 6; ++i) bench.addPhone({"--link", "usb", "--fault", "silent"}, 2);
  for (int i = 0; i < 2; ++i) bench.addPhone({"--link", "usb"}, 2);
  runSearch(state, CONN_KIND_USB, 2,
            6 * kSilentExchangeMs + 2 * kAnsweredExchangeMs + kAnsweredExchangeMs);
}
BENCHMARK(BM_EightCandidatesSixSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
