// The music manager's start with a library of 100,000 songs: from creating
// the main dialog to a shown, painted window listing the main library
// ("startup/window"), beside the database work it cannot avoid, reading the
// category list and the main library's songs ("startup/floor"), and opening
// the checked database alone ("startup/open"). A summary prints the ratio
// window / floor. The splash's one-second wait is left out
// of both (it is a fixed wait, not work).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/start_rules.h"
#include "orin/common/program_text.h"
#include "orin/shelfdb/shelfdb.h"
#include "settings/app_settings.h"
#include "ui/orin_music_dlg.h"

namespace {

constexpr int kSongs = 100000;
// Filled by Summary with each run's adjusted real and CPU time, keyed by the full run name; main
// reads two entries after all runs.
std::map<std::string, std::pair<double, double>> g_times;  // real, cpu (ms)

std::string folder() {
  // Made once on the first call: mkdtemp fills in the XXXXXX and creates the folder, and the
  // language file is copied in beside the database; main removes the folder at the end.
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vibo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::copy_file(std::string(ORIN_LANG_DIR) + "/vibo.opt", pattern + "/vibo.opt");
    return pattern;
  }();
  return path;
}

// Looked up on every call, so it resolves only after fillLibrary has set the program language.
std::string mainName() { return orin::common::LoadLangString("IDS_LIB_MAIN").toStdString(); }

void fillLibrary() {
  orin::common::setProgramLanguage(
      orin::common::LangText(folder() + "/vibo.opt", orin::musicmgr::kLanguageSection));
  DB_SetDBFilename(folder() + "/vibo.db");
  DB_SetMainDBName(mainName());
  DB_SetLatestDBName(orin::common::LoadLangString("IDS_LIB_LATEST").toStdString());
  if (!DB_CheckDB()) throw std::runtime_error("no database");
  std::vector<SongInfo> songs;
  songs.reserve(kSongs);
  // Worked row: i = 1000 gives Artist 3 (1000 % 997), Album 21 (1000 % 89), time 03:10 (10 + 1000
  // % 50) and size 3,001,000.
  for (int i = 0; i < kSongs; ++i) {
    SongInfo s;
    const std::string n = std::to_string(i);
    s.artist = "Artist " + std::to_string(i % 997);
    s.album = "Album " + std::to_string(i % 89);
    s.path = "/home/user/Music/" + s.artist + "/" + s.album + "/" + n + " - Song " + n + ".mp3";
    s.title = "Song " + n;
    s.size = 3000000 + i;
    s.time = "03:" + std::to_string(10 + i % 50);
    s.genre = "Pop";
    s.playable = 1;
    songs.push_back(std::move(s));
  }
  if (!DB_PutListInfo(mainName(), songs)) throw std::runtime_error("no songs");
  // Twenty extra categories for the category list to read; their return values are not checked.
  for (int i = 0; i < 20; ++i) DB_CreateCategory("Category " + std::to_string(i));
}

void BM_Floor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> names;
    std::vector<SongInfo> songs;
    DB_GetCategoryList(names);
    DB_GetListInfo(mainName(), songs);
    // DoNotOptimize keeps the read list from being treated as unused; the size check fails the run
    // unless exactly 100,000 songs come back.
    benchmark::DoNotOptimize(songs.data());
    if (songs.size() != kSongs) state.SkipWithError("library not filled");
  }
}
BENCHMARK(BM_Floor)
    ->Name("startup/floor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    DB_SetDBFilename(folder() + "/vibo.db");
    if (!DB_CheckDB()) state.SkipWithError("no database");
  }
}
BENCHMARK(BM_Open)
    ->Name("startup/open")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_Window(benchmark::State& state) {
  for (auto _ : state) {
    orin::musicmgr::AppSettings settings;
    orin::musicmgr::COrinMusicSWDlg dialog(settings, {folder(), 0});
    if (!dialog.OnInitDialog()) state.SkipWithError("did not start");
    dialog.show();
    // grab() renders the widget into a pixmap, which forces one full paint inside the timed span.
    benchmark::DoNotOptimize(dialog.grab());  // painted once, as on screen
    // Closing is untimed, but the dialog and settings are destroyed at the end of the loop body,
    // after ResumeTiming, so their teardown is timed.
    state.PauseTiming();
    dialog.reject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Window)
    ->Name("startup/window")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Records the times before printing so main can read them after RunSpecifiedBenchmarks
    // returns.
    for (const Run& run : runs)
      g_times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The library is filled before Initialize, so it exists whichever benchmark a filter selects;
  // the QApplication above must exist before any dialog is built.
  fillLibrary();
  benchmark::Initialize(&argc, argv);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Keys follow the names that Name, Iterations(5) and UseRealTime produce; a run that was
  // filtered out leaves a zero entry, and the floor is used as a divisor only when it is nonzero.
  const auto floor = g_times["startup/floor/iterations:5/real_time"];
  const auto window = g_times["startup/window/iterations:5/real_time"];
  if (floor.first > 0 && floor.second > 0)
    std::printf(
        "\nstartup/window / startup/floor: real %.2f (%.0f / %.0f ms), cpu %.2f (%.0f / %.0f ms)\n",
        window.first / floor.first, window.first, floor.first, window.second / floor.second,
        window.second, floor.second);
  // An empty name closes the library's connection before the folder and its database are removed.
  DB_SetDBFilename("");
  std::filesystem::remove_all(folder());
  return 0;
}
