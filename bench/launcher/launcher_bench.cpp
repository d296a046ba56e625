// Device arrival until the launcher shows the phone ready, next to the
// connection library's device check (Conn_DivisionDevice) alone after the
// same arrival, measured in the same run. Each iteration plugs the virtual
// USB phone in (not timed), then times from the completed plug until the
// launcher's status shows the phone (its stateShown signal), or until
// Conn_DivisionDevice has answered.
//
//   bench_launcher [--benchmark_...]   run from the build folder's bin/ or
//                                      with ORIN_BIN_DIR set
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "LinkCore.h"
#include "child_process.h"
#include "hubmate_dlg.h"
#include "orin/common/registry_key.h"
#include "orin/platform/library.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "qt_app.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace platform = orin::platform;

// One installed suite for the whole run, worked on from its base folder.
struct Suite {
  orin::test::TempHome home;
  fs::path base = home.path() / "suite";
  std::string connInfo = (base / "Common" / "Conninfo.ini").string();

  Suite() {
    orin::test::qtApp();
    fs::create_directories(base / "Common");
    fs::copy_file(fs::path(orin::test::binDir()) / "config.ini", base / "config.ini");
    fs::create_symlink(fs::path(orin::test::binDir()) / "LinkCore.so",
                       base / "Common" / "LinkCore.so");
    platform::registry::writeString(platform::Hive::LocalMachine, orin::common::kSuiteKey,
                                    "BasePath", base.string());
    platform::registry::writeString(platform::Hive::LocalMachine, orin::common::kSuiteCommonKey,
                                    "ProductDir", (base / "Common").string());
    platform::profile::writeString(connInfo, "SECUINFO", "CONN_START", "0");
    fs::current_path(base);
  }

  // Plugs the virtual USB phone in and records it as the connected phone.
  std::unique_ptr<orin::test::ChildProcess> plugPhone() {
    fs::create_directories(home.path() / "store");
    auto phone = std::make_unique<orin::test::ChildProcess>(
        std::vector<std::string>{orin::test::program("orin-virtual-phone"), "--link", "usb",
                                 "--store", (home.path() / "store").string()});
    std::string port;
    for (int ports = 0; ports < 2; ++ports)
      if (auto line = phone->readLine(); line && ports == 0)
        port = line->substr(0, line->find(' '));
    for (auto [key, value] : {std::pair{"CONN_TRANS", std::string("11")},
                              {"CONN_PHONE", std::string("TAVO M100")},
                              {"CONN_DEVICE", std::string("USB")},
                              {"CONN_PORT", port},
                              {"CONN_IMEI", std::string("356938035643809")}})
      platform::profile::writeString(connInfo, "CONNINFO", key, value);
    return phone;
  }
};

Suite& suite() {
  static Suite* s = new Suite;
  return *s;
}

// The launcher in the tray, following device arrivals and removals.
void BM_ArrivalUntilLauncherShowsReady(benchmark::State& state) {
  Suite& s = suite();
  orin::launcher::CHubmateDlg launcher(true, (s.base / "config.ini").string(),
                                       orin::test::binDir() + "/locale");
  launcher.OnInitDialog();
  std::optional<Clock::time_point> shownReady;
  QEventLoop loop;
  QObject::connect(&launcher, &orin::launcher::CHubmateDlg::stateShown, [&] {
    if (launcher.m_nUIStatus != 2 || shownReady) return;
    shownReady = Clock::now();
    loop.quit();
  });
  for (auto _ : state) {
    auto phone = s.plugPhone();
    shownReady.reset();
    const auto plugged = Clock::now();
    // The application's own event loop, as it runs in the launcher.
    QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
    loop.exec();
    if (!shownReady) {
      state.SkipWithError("the launcher did not show the phone ready");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*shownReady - plugged).count());
    phone->stop();
    orin::test::pumpUntil([&] { return launcher.m_nUIStatus == 1; });
    // The removal is handled before the next arrival.
    orin::test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  }
}

// The library's check alone, loaded for the call as the launcher loads it.
void BM_ArrivalUntilDivisionDeviceAnswers(benchmark::State& state) {
  Suite& s = suite();
  for (auto _ : state) {
    auto phone = s.plugPhone();
    const auto plugged = Clock::now();
    platform::ModuleHandle module = platform::LoadLibrary("Common/LinkCore.dll");
    auto division = reinterpret_cast<PFN_Conn_NoArgs>(
        module ? platform::GetProcAddress(module, "Conn_DivisionDevice") : nullptr);
    const int result = division ? division() : 0;
    if (module) platform::FreeLibrary(module);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - plugged).count());
    if (result != ATCM_RETURN_SUCCESS) {
      state.SkipWithError("Conn_DivisionDevice did not find the phone");
      break;
    }
    phone->stop();
    orin::test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  }
}

BENCHMARK(BM_ArrivalUntilDivisionDeviceAnswers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK(BM_ArrivalUntilLauncherShowsReady)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
