// Adding files to a real database with real MP3 files.
#include <filesystem>

#include "library/song_adder.h"
#include "songs_fixture.h"
#include "tag_service.h"

using namespace orin::test;
using namespace orin::musicmgr;

namespace {

class SongAdderTest : public SongsTest {
 protected:
  // Each call builds its own TagService and SongAdder; cancel and progress are passed through
  // unchanged.
  SongAddResult add(const std::vector<std::string>& paths, const std::string& target,
                    const std::atomic<bool>* cancel = nullptr,
                    const std::function<void(size_t, size_t)>& progress = {}) {
    TagService tags(programFolder());
    SongAdder adder(tags, SongAddContext{kLatestLib, "", 100, {}});
    return adder.AddFilesToLibrary(paths, target, cancel, progress);
  }
};

TEST_F(SongAdderTest, StoresTagsTimeAndSize) {
  // 75*60+3 = 4503 seconds must be stored as "75:03", with minutes not wrapped into hours, and the
  // genre "(17)Rock" must be stored as "Rock".
  std::string path = song("a.mp3", 75 * 60 + 3, "Title", "Artist", "(17)Rock");
  auto result = add({path}, kMainLib);
  ASSERT_TRUE(result.ok);
  auto songs = listOf(kMainLib);
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].path, path);
  EXPECT_EQ(songs[0].title, "Title");
  EXPECT_EQ(songs[0].artist, "Artist");
  EXPECT_EQ(songs[0].genre, "Rock");
  EXPECT_EQ(songs[0].time, "75:03");
  // The stored size is the file's size in bytes.
  EXPECT_EQ(songs[0].size, int32_t(std::filesystem::file_size(path)));
  EXPECT_EQ(songs[0].playable, 1);
  EXPECT_NE(songs[0].key, "INVALID_KEY");
}

TEST_F(SongAdderTest, KnownPathsAddNothingAndBadFilesAreListedTogether) {
  std::string good = song("good.mp3");
  ASSERT_TRUE(add({good}, kMainLib).ok);
  writeFile(home().file("empty.mp3"), "");
  writeFile(home().file("text.mp3"), std::string(4000, 't'));
  writeFile(home().file("liar.mp3"), std::string("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + "short");
  std::string line = "bad\nname\xff.mp3";
  writeFile(home().file(line), "");
  std::string tiny = home().file("tiny.mp3");
  Mp3Spec brief;
  brief.seconds = 0.5;
  writeMp3(tiny, brief);
  // Trace: good is already stored, so nothing is added. Five files are unreadable: the empty file,
  // the text file, liar, the file with a newline and a 0xff byte in its name, and the missing
  // file. The half-second file reads but is listed as unplayable. The call as a whole is still ok.
  auto result = add({good, home().file("empty.mp3"), home().file("text.mp3"),
                     home().file("liar.mp3"), home().file(line), tiny, home().file("missing.mp3")},
                    kMainLib);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.added.empty());
  EXPECT_EQ(result.unreadable.size(), 5u);
  EXPECT_EQ(result.unplayable, std::vector<std::string>{tiny});
  EXPECT_EQ(listOf(kMainLib).size(), 1u);
}

TEST_F(SongAdderTest, TicksStayExactlyAsTheyWereAndNewSongsAreTicked) {
  std::string kept = song("kept.mp3"), unticked = song("unticked.mp3"), fresh = song("fresh.mp3");
  ASSERT_TRUE(add({kept, unticked}, kMainLib).ok);
  ASSERT_EQ(DB_SetPlayalbeInfo(kMainLib, {kept}), 1);
  // Adding a new song must not change the ticks of songs already stored: unticked stays 0 and the
  // new song is ticked.
  ASSERT_TRUE(add({fresh}, kMainLib).ok);
  for (const SongInfo& s : listOf(kMainLib))
    EXPECT_EQ(s.playable, s.path == unticked ? 0 : 1) << s.path;
}

TEST_F(SongAdderTest, ACancelledAddKeepsWhatWasStored) {
  std::vector<std::string> paths;
  for (int i = 0; i < int(SongAdder::kBatchSize) + 20; ++i)
    paths.push_back(song("many/" + std::to_string(i) + ".mp3", 1));
  std::atomic<bool> cancel{false};
  // Cancel is raised from the progress callback once kBatchSize+10 files are done, which is
  // partway into the second batch.
  auto result = add(paths, kMainLib, &cancel, [&](size_t done, size_t) {
    if (done == SongAdder::kBatchSize + 10) cancel = true;
  });
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.cancelled);
  ASSERT_EQ(result.added.size(), SongAdder::kBatchSize + 10);
  auto stored = listOf(kMainLib);
  ASSERT_EQ(stored.size(), result.added.size());
  // Every song reported as added is stored in input order and ticked, so the part of the second
  // batch done before cancelling is kept.
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].path, paths[i]);
    EXPECT_EQ(stored[i].playable, 1);
  }
}

TEST_F(SongAdderTest, AddingToTheLatestSongsRebuildsThem) {
  std::string path = song("new.mp3");
  auto result = add({path}, kLatestLib);
  EXPECT_TRUE(result.ok);
  // Adding to the latest list stores the song in main as well and rebuilds the latest list; an
  // unknown target category makes the result not ok.
  EXPECT_TRUE(result.latestRebuilt);
  EXPECT_EQ(listOf(kMainLib).size(), 1u);
  EXPECT_EQ(listOf(kLatestLib).size(), 1u);
  EXPECT_FALSE(add({song("other.mp3")}, "no such category").ok);
}

}  // namespace
