// TagService over the real Tagsmith, as the music manager binds it.
#include <filesystem>

#include "mp3_corpus.h"
#include "orin/platform/library.h"
#include "tag_service.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::test;
using orin::musicmgr::TagRecord;
using orin::musicmgr::TagService;

namespace {

class TagServiceTest : public HomeTest {
 protected:
  // A program folder with Tagsmith and its options, as installed.
  std::string installFolder(bool withOptions = true) {
    fs::path folder = home().path() / "Vibo";
    fs::create_directories(folder);
    // Overwriting lets one test install the folder more than once, as the unready-service test
    // does in its loop.
    fs::copy_file(binDir() + "/Tagsmith.so", folder / "Tagsmith.so",
                  fs::copy_options::overwrite_existing);
    if (withOptions)
      fs::copy_file(binDir() + "/id3tag_options.ini", folder / "id3tag_options.ini",
                    fs::copy_options::overwrite_existing);
    // TagService is given the folder with a trailing slash.
    return folder.string() + "/";
  }
};

TEST_F(TagServiceTest, WritesAndReadsTheSixFieldsWithAudioFacts) {
  TagService tags(installFolder());
  ASSERT_TRUE(tags.isReady());
  std::string song = home().file("song.mp3");
  // 65 seconds at a constant 128 kbit/s, the length and bitrate the read-back record must report.
  writeMp3(song, Mp3Spec{orin::test::MpegVersion::Mpeg1, 44100, false, {128}, 65});

  TagRecord record;
  record.title = "Title";
  record.artist = "Artist";
  record.album = "Album";
  // Only the genre's name is written; the read-back record gives its number as well, 1 here.
  record.genreName = "Classic Rock";
  record.year = "1987";
  record.comment = "Comment";
  ASSERT_EQ(tags.WriteTags(song, record), 0);

  const TagRecord* read = nullptr;
  ASSERT_EQ(tags.ReadTags(song, &read), 0);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->path, song.c_str());
  EXPECT_STREQ(read->title, "Title");
  EXPECT_STREQ(read->artist, "Artist");
  EXPECT_STREQ(read->album, "Album");
  EXPECT_STREQ(read->genreName, "Classic Rock");
  EXPECT_EQ(read->genreNumber, 1);
  EXPECT_STREQ(read->year, "1987");
  EXPECT_STREQ(read->comment, "Comment");
  EXPECT_STREQ(read->bitrate, "128 kbit/s");
  EXPECT_EQ(read->length, 65);
  // size is the file's byte count as a 32-bit value, taken after the write, so it includes the
  // tags just written.
  EXPECT_EQ(read->size, int32_t(fs::file_size(song)));

  // A record built over the service's own texts can be written back.
  ASSERT_EQ(tags.WriteTags(song, *read), 0);
}

// The default spec gives 5 seconds and no tags; 12 is the genre number the dialog test reads as
// Other.
TEST_F(TagServiceTest, ASongWithoutTagsHasTheOtherGenreAndItsFacts) {
  TagService tags(installFolder());
  std::string song = home().file("bare.mp3");
  writeMp3(song, Mp3Spec{});
  const TagRecord* read = nullptr;
  ASSERT_EQ(tags.ReadTags(song, &read), 0);
  EXPECT_STREQ(read->title, "");
  EXPECT_STREQ(read->year, "");
  EXPECT_EQ(read->genreNumber, 12);
  EXPECT_EQ(read->length, 5);
}

TEST_F(TagServiceTest, FailuresAreResultsNotCrashes) {
  TagService tags(installFolder());
  // read starts as a non-null dummy pointer, so the checks prove that a failed ReadTags sets it to
  // nullptr.
  const TagRecord* read = reinterpret_cast<const TagRecord*>(1);
  EXPECT_EQ(tags.ReadTags("", &read), 1);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(tags.WriteTags("", TagRecord{}), 1);
  // 3000 bytes of the letter j hold no MPEG frame, so reading fails with a non-zero code.
  writeFile(home().file("junk.mp3"), std::string(3000, 'j'));
  EXPECT_NE(tags.ReadTags(home().file("junk.mp3"), &read), 0);
  EXPECT_EQ(read, nullptr);
}

TEST_F(TagServiceTest, MissingLibraryOrOptionsLeaveTheServiceUnready) {
  std::string song = home().file("song.mp3");
  writeMp3(song, Mp3Spec{});
  const TagRecord* read = nullptr;
  // The first pass installs the library without options; the second installs both and then removes
  // the library, so each pass lacks exactly one part.
  for (bool withOptions : {false, true}) {
    std::string folder = installFolder(withOptions);
    if (withOptions) fs::remove(folder + "Tagsmith.so");
    TagService tags(folder);
    EXPECT_FALSE(tags.isReady());
    EXPECT_EQ(tags.ReadTags(song, &read), TagService::kNotReady);
    EXPECT_EQ(tags.WriteTags(song, TagRecord{}), TagService::kNotReady);
    fs::remove(folder + "id3tag_options.ini");
  }
}

}  // namespace
