// The song list against its floors, in one run:
// - adding 5,000 tagged MP3 files to the main library ("add/songs") beside a
//   bare TagLib read of the same files ("add/taglib");
// - RefreshItems of a 100,000-song library: load, sort and fill the view;
// - sorting those 100,000 rows by another column (the model alone, and the
//   whole column click that also stores the sort state).
// The machine may be shared: the CPU column is the figure to compare.
// Run: QT_QPA_PLATFORM=offscreen build/bin/songs_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <QApplication>
#include <filesystem>
#include <stdexcept>

#include "library/song_adder.h"
#include "library/song_list.h"
#include "mp3_corpus.h"
#include "orin/platform/library.h"
#include "orin/shelfdb/shelfdb.h"
#include "tag_service.h"

namespace {

using namespace orin::musicmgr;
// Each of the 5,000 generated MP3s is read once per iteration by both add benchmarks, and this
// number scales their items-processed figure.
constexpr int kFiles = 5000;
constexpr int kSongs = 100000;

// The path is computed once, on the first call, so every benchmark and main's final cleanup share
// the same temporary folder; a failed mkdtemp throws before any file is written.
std::string folder() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "songs-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the unique name lands in pattern's own
    // buffer, which is then returned.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }();
  return path;
}

std::string programFolder() { return orin::platform::programDir() + "/"; }

// The files are built lazily on the first call, which both add benchmarks make before their timed
// loop. They spread over 50 subfolders by i % 50: file 123 becomes music/23/song 123.mp3 with
// artist 123 % 97 = 26 and album 123 % 31 = 30.
const std::vector<std::string>& files() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> paths;
    orin::test::Mp3Spec spec;
    spec.seconds = 2;
    for (int i = 0; i < kFiles; ++i) {
      std::string path =
          folder() + "/music/" + std::to_string(i % 50) + "/song " + std::to_string(i) + ".mp3";
      orin::test::writeMp3(path, spec);
      // Once the two-second MP3 is written, it is reopened so an ID3v2 tag can be created
      // (ID3v2Tag(true)), filled and saved alone.
      TagLib::MPEG::File file(path.c_str());
      TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
      tag->setTitle("Song " + TagLib::String::number(i));
      tag->setArtist("Artist " + TagLib::String::number(i % 97));
      tag->setAlbum("Album " + TagLib::String::number(i % 31));
      tag->setGenre("Rock");
      file.save(TagLib::MPEG::File::ID3v2);
      paths.push_back(path);
    }
    return paths;
  }();
  return all;
}

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs() {
  // User and system time are summed. For example, 1 s 200000 µs of user time plus 0 s 300000 µs of
  // system time gives 1000 + 500 = 1500 ms.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void openDatabase(const std::string& name) {
  // Removing the old file first means each caller starts from an empty database; a failed check
  // throws instead of benchmarking a broken library.
  std::filesystem::remove(folder() + "/" + name);
  DB_SetDBFilename(folder() + "/" + name);
  DB_SetMainDBName("Library");
  DB_SetLatestDBName("Latest Songs");
  if (!DB_CheckDB()) throw std::runtime_error("database");
}

void BM_AddTagLibFloor(benchmark::State& state) {
  const auto& paths = files();
  double cpu = 0;
  for (auto _ : state) {
    double start = processCpuMs();
    size_t characters = 0;
    for (const std::string& path : paths) {
      // Fast audio properties are read along with the tags, and their sizes are summed into
      // characters so the reads cannot be optimised away.
      TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
      TagLib::Tag* tag = file.tag();
      characters +=
          tag->title().size() + tag->artist().size() + tag->album().size() + tag->genre().size();
      characters += size_t(file.audioProperties()->lengthInSeconds());
    }
    benchmark::DoNotOptimize(characters);
    // Only the loop's CPU time is added, then averaged per iteration into process_cpu_ms.
    cpu += processCpuMs() - start;
  }
  state.counters["process_cpu_ms"] = cpu / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_AddTagLibFloor)
    ->Name("add/taglib")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_AddSongs(benchmark::State& state) {
  const auto& paths = files();
  TagService tags(programFolder());
  // Without a ready tag service the adder cannot read tags, so the run stops here.
  if (!tags.isReady()) throw std::runtime_error("Tagsmith is missing beside the benchmark");
  double cpu = 0;
  for (auto _ : state) {
    // The fresh database is opened untimed, so every iteration adds all files to an empty library,
    // and the size check below can demand that every path was added.
    state.PauseTiming();
    openDatabase("add.db");
    state.ResumeTiming();
    double start = processCpuMs();
    SongAddResult result = SongAdder(tags, SongAddContext{"Latest Songs", "", 100, {}})
                               .AddFilesToLibrary(paths, "Library");
    cpu += processCpuMs() - start;
    if (result.added.size() != paths.size()) throw std::runtime_error("not every song was added");
  }
  state.counters["process_cpu_ms"] = cpu / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_AddSongs)
    ->Name("add/songs")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// A library of 100,000 songs sorted by artist, and a list showing it.
CSongList& bigList() {
  // Static, so it lives as long as the list, which is never deleted.
  static AppSettings settings;
  static CSongList* list = [] {
    openDatabase("big.db");
    std::vector<SongInfo> songs;
    for (int i = 0; i < kSongs; ++i) {
      SongInfo s;
      std::string n = std::to_string(i);
      s.path = folder() + "/Artist " + std::to_string(i % 997) + "/Album " +
               std::to_string(i % 89) + "/" + n + ".mp3";
      // 7919 shares no factor with 100,000, so each title number occurs exactly once, in an order
      // unlike insertion (i=1 gives 7919, i=2 gives 15838). The artists likewise run through all
      // 997 values.
      s.title = "Song title " + std::to_string((i * 7919) % kSongs);
      s.size = 3000000 + i;
      s.time = "03:" + std::to_string(10 + i % 50);
      s.artist = "Artist " + std::to_string((i * 31) % 997);
      s.album = "Album " + std::to_string(i % 89);
      s.genre = "Rock";
      // Every third song (i = 0, 3, 6, …) is stored as not playable.
      s.playable = i % 3 ? 1 : 0;
      songs.push_back(std::move(s));
    }
    if (!DB_PutListInfo("Library", songs)) throw std::runtime_error("put");
    LibraryItem item;
    DB_GetCategoryInfo("Library", item);
    // The sort state is stored before the list exists, so the first RefreshItems loads rows
    // already sorted by it.
    item.sortState = 8;
    DB_SetCategoryInfo("Library", item);
    CSongList::Hooks hooks;
    // Each text name is shown as itself, so the list needs no language file.
    hooks.text = [](std::string_view name) {
      return QString::fromUtf8(name.data(), qsizetype(name.size()));
    };
    return new CSongList(settings, hooks, programFolder());
  }();
  return *list;
}

void BM_RefreshItems(benchmark::State& state) {
  CSongList& list = bigList();
  // Each iteration reloads the full library; a result other than 1 or a row count other than
  // 100,000 throws.
  for (auto _ : state)
    if (list.RefreshItems("Library", 0, 0, 0) != 1 || list.listModel().rowCount() != kSongs)
      throw std::runtime_error("refresh");
}
BENCHMARK(BM_RefreshItems)->Name("refresh/100000")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortModel(benchmark::State& state) {
  CSongList& list = bigList();
  // This load comes before the loop and is untimed.
  list.RefreshItems("Library", 0, 0, 0);
  bool descending = false;
  for (auto _ : state) {
    list.listModel().sortRows(SongSort{kKeyTitle, descending}, false);
    // Flipping direction means every iteration reverses the previous order rather than re-sorting
    // rows already in order.
    descending = !descending;
  }
}
BENCHMARK(BM_SortModel)->Name("sort/100000/model")->Unit(benchmark::kMillisecond)->Iterations(5);

// What the user waits for: the rows sorted and the sort state stored (the
// view order is stored on a worker thread; the reload between clicks waits
// for it, untimed).
void BM_ColumnClick(benchmark::State& state) {
  CSongList& list = bigList();
  for (auto _ : state) {
    state.PauseTiming();
    list.RefreshItems("Library", 0, 0, 0);
    state.ResumeTiming();
    // Each click is on column 1, after an untimed reload.
    list.OnColumnClick(1);
  }
}
BENCHMARK(BM_ColumnClick)
    ->Name("sort/100000/column-click")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The Qt application must exist before any benchmark builds the list.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The database is pointed away from the temporary folder before that folder and everything in it
  // is deleted.
  DB_SetDBFilename("");
  std::filesystem::remove_all(folder());
  return 0;
}
