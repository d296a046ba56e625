// A writer killed with SIGKILL at a random moment, a few dozen times over:
// every stored file it was replacing holds the old content or the new,
// never a part, and the next reader reads it as it stands.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "kill_generations.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/profile.h"
#include "orin/platform/registry.h"
#include "orin/shelfdb/shelfdb.h"
#include "orin/tagsmith/tagsmith.h"
#include "playlist_text.h"
#include "settings/app_settings.h"
#include "song_files.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin;
using namespace orin::robustness;
using Clock = std::chrono::steady_clock;

namespace {

// Each kind gets this much time; at least kMinRounds kills are made.
constexpr auto kBudget = std::chrono::seconds(9);
// At least five kills are made even after the time budget runs out, and never more than forty,
// however fast each round is.
constexpr int kMinRounds = 5;
constexpr int kMaxRounds = 40;

// Each test starts orin-kill-writer in its home folder with one mode, kills it again and again,
// and checks the files it was writing through the check passed to killRepeatedly.
class KillTest : public test::HomeTest {
 protected:
  fs::path folder() const { return home().path(); }

  // Starts the writer, waits until its first generation is stored, kills it
  // after a random pause below maxPause, then runs check. Returns the number
  // of kills made.
  int killRepeatedly(const std::string& mode, std::chrono::milliseconds maxPause,
                     const std::function<void()>& check) {
    // The pauses are seeded from random_device, so each run kills at different moments and a
    // failing timing may not repeat.
    std::mt19937 random(std::random_device{}());
    const auto start = Clock::now();
    int rounds = 0;
    // Below five rounds the time is ignored; from five to forty, a new round starts only while
    // under nine seconds have passed. If each round takes two seconds, five rounds take ten and
    // the loop stops at five.
    while (rounds < kMaxRounds && (rounds < kMinRounds || Clock::now() - start < kBudget)) {
      test::ChildProcess writer(
          {platform::programDir() + "/orin-kill-writer", mode, folder().string()});
      // Ready means the first generation is stored, so check always has a value to find; a timeout
      // counts as a failure, but the kill still follows.
      EXPECT_TRUE(writer.waitForLine("ready", std::chrono::seconds(60))) << mode;
      // The pause is uniform over 0 to maxPause milliseconds inclusive, so a kill can come right
      // after ready.
      std::uniform_int_distribution<int> pause(0, static_cast<int>(maxPause.count()));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
      ::kill(writer.pid(), SIGKILL);
      // The killed child is waited for before check reads, so check never races a write still in
      // flight.
      writer.wait(std::chrono::seconds(30));
      ++rounds;
      check();
      // HasFailure also sees failures from earlier rounds; stopping at the first one keeps one
      // broken state from being reported in every later round.
      if (HasFailure()) break;
    }
    std::printf("%s: %d kills, %zu temporaries left behind\n", mode.c_str(), rounds,
                leftTemporaries());
    RecordProperty("kills", rounds);
    return rounds;
  }

  // Counts files anywhere under the home folder whose names the atomic writer uses for its
  // temporaries; the count is only printed, never checked.
  size_t leftTemporaries() const {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
      if (platform::isAtomicTemporaryName(entry.path().filename().string())) ++count;
    return count;
  }
};

// The generations named by values must be one or two neighbours: each
// stored write is whole, and a kill falls between two of them.
void expectNeighbours(const std::set<int>& generations, const std::string& what) {
  ASSERT_FALSE(generations.empty()) << what;
  // The set is sorted, so last minus first is the spread: {6, 7} passes, {5, 7} fails.
  EXPECT_LE(*generations.rbegin() - *generations.begin(), 1) << what;
}

TEST_F(KillTest, ProfileWritesLeaveEveryKeyWhole) {
  const std::string file = (folder() / kProfileFile).string();
  killRepeatedly("profile", std::chrono::milliseconds(300), [&] {
    std::set<int> generations;
    // The section must still hold all forty keys: a kill must never drop a key.
    ASSERT_EQ(platform::profile::keys(file, kProfileSection).size(), size_t(kProfileKeys));
    for (int i = 0; i < kProfileKeys; ++i) {
      const auto value = platform::profile::readString(file, kProfileSection, profileKey(i));
      ASSERT_TRUE(value) << profileKey(i);
      const auto generation = generationOf(*value);
      ASSERT_TRUE(generation) << "torn value " << *value;
      generations.insert(*generation);
    }
    expectNeighbours(generations, file);
  });
}

TEST_F(KillTest, SettingsFileReadsBackAfterAKill) {
  killRepeatedly("settings", std::chrono::milliseconds(100), [&] {
    musicmgr::AppSettings settings;
    musicmgr::LoadSettings(settings, folder().string(), "Library");
    const auto generation = generationOf(settings.latestLibName);
    ASSERT_TRUE(generation) << "torn value " << settings.latestLibName;
    // The name's generation, windowRect.left and windowRect.right minus 830 must all lie within
    // one of each other; gen-4 with left 4 and right 835 passes.
    expectNeighbours({*generation, settings.windowRect.left, settings.windowRect.right - 830},
                     "vibo.cfg");
  });
}

TEST_F(KillTest, RegistryHiveIsNeverDamaged) {
  killRepeatedly("registry", std::chrono::milliseconds(300), [&] {
    std::set<int> generations;
    const auto values = platform::registry::values(platform::Hive::CurrentUser, kRegistryKey);
    ASSERT_EQ(values.size(), size_t(kRegistryValues));
    for (const auto& value : values) {
      // Each value must be longer than the padding and end with it exactly; what stays in front is
      // the generation text, as "gen-3" before 2000 x's.
      ASSERT_EQ(value.text.size() > kRegistryPadding.size(), true) << value.name;
      const std::string head = value.text.substr(0, value.text.size() - kRegistryPadding.size());
      ASSERT_EQ(value.text.substr(head.size()), kRegistryPadding) << value.name;
      const auto generation = generationOf(head);
      ASSERT_TRUE(generation) << "torn value " << head;
      generations.insert(*generation);
    }
    expectNeighbours(generations, "registry");
    // Any file in the registry folder whose name contains "damaged" fails the round.
    for (const auto& entry : fs::directory_iterator(platform::registryDir()))
      EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos)
          << entry.path();
  });
}

TEST_F(KillTest, MusicDatabaseKeepsWholeSongLists) {
  const std::string file = (folder() / kShelfFile).string();
  killRepeatedly("shelf", std::chrono::milliseconds(1500), [&] {
    // The names are set again every round, because the end of each check sets the file name to
    // empty.
    DB_SetDBFilename(file);
    DB_SetMainDBName(kShelfMain);
    DB_SetLatestDBName(kShelfLatest);
    ASSERT_EQ(DB_CheckDB(), 1);
    ASSERT_EQ(DB_GetDBState(), DB_STATE_READY);
    std::vector<std::string> names;
    ASSERT_EQ(DB_GetCategoryList(names), 1);
    size_t filled = 0;
    // From the third category name on, each list must be empty or hold exactly 10000 songs; the
    // first two names are not checked.
    for (size_t i = 2; i < names.size(); ++i) {
      std::vector<SongInfo> songs;
      ASSERT_EQ(DB_GetListInfo(names[i], songs), 1) << names[i];
      EXPECT_TRUE(songs.empty() || songs.size() == size_t(kShelfSongs))
          << names[i] << " holds " << songs.size() << " songs";
      if (!songs.empty()) ++filled;
    }
    std::vector<SongInfo> all;
    ASSERT_EQ(DB_GetListInfo(kShelfMain, all), 1);
    // The main library must hold exactly the songs of the filled lists: three full lists mean
    // 30000.
    EXPECT_EQ(all.size(), filled * kShelfSongs);
    DB_SetDBFilename("");
  });
}

TEST_F(KillTest, PlaylistFileIsOldOrNew) {
  const std::string file = (folder() / kPlaylistFile).string();
  killRepeatedly("playlist", std::chrono::milliseconds(100), [&] {
    const auto entries = ferrylink::readPlaylistText(test::readFile(file));
    ASSERT_EQ(entries.size(), size_t(kPlaylistEntries));
    std::set<std::string> folders;
    // The folder is the path up to its last backslash; a path with none counts whole. One folder
    // means all 2000 entries came from one generation.
    for (const auto& entry : entries) folders.insert(entry.path.substr(0, entry.path.rfind('\\')));
    EXPECT_EQ(folders.size(), 1u) << "entries of two generations in one file";
  });
}

// The bytes after the ID3v2 tag: the audio.
std::string audioOf(const std::string& bytes) {
  // A file shorter than a tag header or not starting with ID3 is treated as all audio.
  if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return bytes;
  size_t size = 0;
  // The four size bytes carry seven bits each: 00 00 02 01 gives 2 × 128 + 1 = 257.
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7f);
  // The size leaves out the ten-byte header, and flag bit 0x10 adds a ten-byte footer. A tag
  // reaching past the file yields an empty string, which never equals the reference audio.
  const size_t end = 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
  return end <= bytes.size() ? bytes.substr(end) : std::string();
}

TEST_F(KillTest, TagWritesLeaveTheOldSongOrTheNew) {
  const fs::path song = folder() / kTagFile;
  test::writeSong(song, {generationValue(0), "", "", "", 0, kTagSongBytes});
  const std::string audio = audioOf(test::readFile(song.string()));
  // The reference audio must be over half of the 4 MiB song, so the comparison covers real audio.
  ASSERT_GT(audio.size(), kTagSongBytes / 2);
  const std::string options = (folder() / "reader_options.ini").string();
  test::writeFile(options, "[ID3TAG]\nID3V2_VERSION=4\n");
  // Tagsmith is initialised in this process so that ReadTagA in each check and the final WriteTagA
  // can run.
  ASSERT_NE(InitializeTagsmithA(options.c_str()), 0);

  killRepeatedly("tag", std::chrono::milliseconds(150), [&] {
    TagsmithTagBlock block{};
    ASSERT_EQ(ReadTagA(song.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V2, 0), TAGSMITH_OK);
    ASSERT_TRUE(block.title);
    const auto generation = generationOf(block.title);
    ASSERT_TRUE(generation) << "torn title " << block.title;
    // Generation 0 is the song from writeSong, with no comment; any later title must come with
    // that generation's comment, proving both came from one write.
    if (*generation > 0) {
      ASSERT_TRUE(block.comment);
      EXPECT_EQ(block.comment, tagComment(*generation)) << "title and comment of two writes";
    }
    // Every write changes the comment's length and moves the audio, yet the audio bytes must stay
    // the same.
    EXPECT_TRUE(audioOf(test::readFile(song.string())) == audio) << "the audio changed";
  });

  // Copies that killed writers left are removed by the next write in the
  // folder once they are old enough not to be a live writer's.
  for (const auto& entry : fs::directory_iterator(folder()))
    if (platform::isAtomicTemporaryName(entry.path().filename().string()))
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
  TagsmithTagBlock block{};
  block.track = block.year = -1;
  block.title = "final";
  ASSERT_EQ(WriteTagA(song.c_str(), TAGSMITH_KIND_MP3, &block, 0, TAGSMITH_ID3V2, 0), TAGSMITH_OK);
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder()))
    if (entry.is_regular_file()) files.insert(entry.path().filename().string());
  // id3tag_options.ini is expected although this test never writes it; any temporary left would
  // show up as an extra name.
  EXPECT_EQ(files, (std::set<std::string>{kTagFile, "id3tag_options.ini", "reader_options.ini"}));
}

}  // namespace
