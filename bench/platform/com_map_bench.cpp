// What it costs to bring the COM map in step before a COM name is opened:
// opening a virtual phone's port by its COM name (map refreshed, then
// resolved) next to opening the same port by its device path (neither).
//
//   bench_com_map [--benchmark_...]   run from the build folder's bin/ or
//                                     with ORIN_BIN_DIR set
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "child_process.h"
#include "orin/platform/devices.h"
#include "orin/platform/serial.h"
#include "test_home.h"

namespace {

using orin::platform::SerialPort;

// One virtual phone (modem and OBEX port, both declared) in a home of its own.
class Phone {
 public:
  Phone() : process_({orin::test::program("orin-virtual-phone"), "--link", "usb"}) {
    std::istringstream line(process_.readLine().value_or(""));
    line >> comName_ >> devicePath_;
    process_.readLine();
  }
  const std::string& comName() const { return comName_; }
  const std::string& devicePath() const { return devicePath_; }

 private:
  orin::test::TempHome home_;
  orin::test::ChildProcess process_;
  std::string comName_;
  std::string devicePath_;
};

void openBy(benchmark::State& state, bool byComName) {
  Phone phone;
  const std::string name = byComName ? phone.comName() : phone.devicePath();
  for (auto _ : state) {
    orin::platform::ErrorCode error = 0;
    auto port = SerialPort::open(name, error);
    if (!port) {
      state.SkipWithError(("cannot open " + name).c_str());
      return;
    }
  }
}

void BM_OpenByDevicePath(benchmark::State& state) { openBy(state, false); }
void BM_OpenByComName(benchmark::State& state) { openBy(state, true); }

void BM_SyncSerialComm(benchmark::State& state) {
  Phone phone;
  for (auto _ : state) orin::platform::syncSerialComm();
}

BENCHMARK(BM_OpenByDevicePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenByComName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncSerialComm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
