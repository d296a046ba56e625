// Tagsmith through its entry points, loaded by name as the music manager loads it.
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <filesystem>
#include <fstream>

#include "mp3_corpus.h"
#include "orin/platform/library.h"
#include "orin/tagsmith/tagsmith.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::test;

namespace {

// Loads the library by file name and resolves the three entry points; any that cannot be found
// stays null, which SetUp asserts against, and the destructor frees the module.
struct Tagsmith {
  Tagsmith() {
    module = orin::platform::LoadLibrary(binDir() + "/Tagsmith.dll");
    if (!module) return;
    init = reinterpret_cast<decltype(init)>(
        orin::platform::GetProcAddress(module, "InitializeTagsmithA"));
    read = reinterpret_cast<decltype(read)>(orin::platform::GetProcAddress(module, "ReadTagA"));
    write = reinterpret_cast<decltype(write)>(orin::platform::GetProcAddress(module, "WriteTagA"));
  }
  ~Tagsmith() {
    if (module) orin::platform::FreeLibrary(module);
  }
  void* module = nullptr;
  int32_t (*init)(const char*) = nullptr;
  // read and write take the path, the kind of file, the block, then three integers; the tests pass
  // 0 for the first and last and a tag selection in the middle.
  int32_t (*read)(const char*, const char*, TagsmithTagBlock*, int32_t, int32_t, int32_t) = nullptr;
  int32_t (*write)(const char*, const char*, const TagsmithTagBlock*, int32_t, int32_t,
                   int32_t) = nullptr;
};

// track and year at -1 mark them as unset: a write with year -1 leaves the stored year alone, as
// the null-fields test shows.
TagsmithTagBlock emptyBlock() {
  TagsmithTagBlock block{};
  block.track = block.year = -1;
  return block;
}

// Null becomes the text (null), so a missing field compares against a string without dereferencing
// null.
std::string text(const char* value) { return value ? value : "(null)"; }

class TagsmithTest : public HomeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.module && lib.init && lib.read && lib.write);
    options = home().file("id3tag_options.ini");
    useVersion(3);
    song = home().file("song.mp3");
    writeMp3(song, Mp3Spec{});
  }
  void useVersion(int version) {
    writeFile(options, "[ID3TAG]\nID3V2_VERSION=" + std::to_string(version) + "\n");
    // init must succeed after every rewrite of the options; it returns 0 when the file is absent,
    // as a later test checks.
    ASSERT_NE(lib.init(options.c_str()), 0);
  }
  int readTag(const std::string& path, TagsmithTagBlock& block) {
    block = emptyBlock();
    return lib.read(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, 3, 0);
  }
  // The default of 3 writes both an ID3v2 and an ID3v1 tag, as the first test finds with TagLib.
  int writeTag(const std::string& path, const TagsmithTagBlock& block, int tags = 3) {
    return lib.write(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, tags, 0);
  }

  Tagsmith lib;
  std::string options, song;
};

TEST_F(TagsmithTest, WrittenFieldsReadBackInEitherId3v2Version) {
  // The ID3V2_VERSION option decides the major version of the written tag, which TagLib checks on
  // the file itself.
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    useVersion(version);
    TagsmithTagBlock block = emptyBlock();
    block.title = "Čaj — 東京";
    block.artist = "Ärzte";
    block.album = "Album";
    block.genre = "Classic Rock";
    block.comment = "a comment";
    block.year = 1999;
    ASSERT_EQ(writeTag(song, block), TAGSMITH_OK);
    TagLib::MPEG::File file(song.c_str());
    ASSERT_TRUE(file.hasID3v2Tag());
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), unsigned(version));
    EXPECT_TRUE(file.hasID3v1Tag());

    TagsmithTagBlock got;
    ASSERT_EQ(readTag(song, got), TAGSMITH_OK);
    EXPECT_EQ(text(got.title), "Čaj — 東京");
    EXPECT_EQ(text(got.artist), "Ärzte");
    EXPECT_EQ(text(got.album), "Album");
    EXPECT_EQ(text(got.genre), "Classic Rock");
    EXPECT_EQ(text(got.comment), "a comment");
    EXPECT_EQ(got.year, 1999);
  }
}

TEST_F(TagsmithTest, ReadsEveryId3v2TextEncodingAsUtf8) {
  for (auto encoding : {TagLib::String::Latin1, TagLib::String::UTF16, TagLib::String::UTF16BE,
                        TagLib::String::UTF8}) {
    SCOPED_TRACE(int(encoding));
    // A fresh file each pass, so no frame from an earlier encoding remains.
    writeMp3(song, Mp3Spec{});
    {
      TagLib::MPEG::File file(song.c_str());
      auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TIT2", encoding);
      // Latin-1 cannot hold the cup character and ID3v2.3 allows only Latin-1 and UTF-16, so the
      // Latin-1 case uses plain text and v3 while the others are saved as v4.
      bool latin = encoding == TagLib::String::Latin1;
      frame->setText(TagLib::String(latin ? "Café" : "Café ☕", TagLib::String::UTF8));
      file.ID3v2Tag(true)->addFrame(frame);
      // StripOthers leaves only this ID3v2 tag; the TagLib file closes at the end of the block,
      // before Tagsmith reads it.
      ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                            latin ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4));
    }
    TagsmithTagBlock got;
    ASSERT_EQ(readTag(song, got), TAGSMITH_OK);
    EXPECT_EQ(text(got.title), encoding == TagLib::String::Latin1 ? "Café" : "Café ☕");
    // Only a title frame was written, so the artist stays null.
    EXPECT_EQ(got.artist, nullptr);
  }
}

TEST_F(TagsmithTest, Id3v1FillsWhatId3v2Lacks) {
  TagsmithTagBlock v1 = emptyBlock();
  v1.title = "Old title";
  v1.artist = "Old artist";
  // TAGSMITH_ID3V1 alone writes only the old tag; the ID3v2-only write that follows adds a title
  // but no artist.
  ASSERT_EQ(writeTag(song, v1, TAGSMITH_ID3V1), TAGSMITH_OK);
  TagsmithTagBlock v2 = emptyBlock();
  v2.title = "New title";
  ASSERT_EQ(writeTag(song, v2, TAGSMITH_ID3V2), TAGSMITH_OK);
  TagsmithTagBlock got;
  ASSERT_EQ(readTag(song, got), TAGSMITH_OK);
  EXPECT_EQ(text(got.title), "New title");
  // Reading merges the two tags: the ID3v2 title wins and the artist comes from ID3v1.
  EXPECT_EQ(text(got.artist), "Old artist");
}

TEST_F(TagsmithTest, NullFieldsAreKeptAndEmptyOnesCleared) {
  TagsmithTagBlock first = emptyBlock();
  first.title = "Title";
  first.artist = "Artist";
  first.year = 2001;
  ASSERT_EQ(writeTag(song, first), TAGSMITH_OK);
  TagsmithTagBlock second = emptyBlock();
  second.artist = "";
  // Title is null and year -1, so both are kept; the empty artist is cleared and reads back as
  // null.
  ASSERT_EQ(writeTag(song, second), TAGSMITH_OK);
  TagsmithTagBlock got;
  ASSERT_EQ(readTag(song, got), TAGSMITH_OK);
  EXPECT_EQ(text(got.title), "Title");
  EXPECT_EQ(got.artist, nullptr);
  EXPECT_EQ(got.year, 2001);
}

TEST_F(TagsmithTest, BadFilesAndCallsFailInOrder) {
  TagsmithTagBlock block;
  // The freshly written song has frames but no tag, which is NO_TAG rather than NOT_MP3.
  EXPECT_EQ(readTag(song, block), TAGSMITH_NO_TAG);  // valid MP3 without tags
  writeFile(home().file("empty.mp3"), "");
  writeFile(home().file("text.mp3"), std::string(5000, 'x'));
  // An ID3v2 tag that claims far more bytes than the file has.
  writeFile(home().file("liar.mp3"),
            std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10) + std::string(300, 'y'));
  for (const char* name : {"empty.mp3", "text.mp3", "liar.mp3", "missing.mp3"}) {
    SCOPED_TRACE(name);
    // An empty file, plain text, a tag whose size runs past the end and a missing file all give
    // NOT_MP3, for reading and writing alike.
    EXPECT_EQ(readTag(home().file(name), block), TAGSMITH_NOT_MP3);
    EXPECT_EQ(writeTag(home().file(name), emptyBlock()), TAGSMITH_NOT_MP3);
  }
  // Then an unknown kind, a null block, a null path and a zero tag selection are each rejected as
  // BAD_ARGUMENT.
  EXPECT_EQ(lib.read(song.c_str(), "APETag", &block, 0, 3, 0), TAGSMITH_BAD_ARGUMENT);
  EXPECT_EQ(lib.read(song.c_str(), TAGSMITH_KIND_MP3, nullptr, 0, 3, 0), TAGSMITH_BAD_ARGUMENT);
  EXPECT_EQ(lib.read(nullptr, TAGSMITH_KIND_MP3, &block, 0, 3, 0), TAGSMITH_BAD_ARGUMENT);
  EXPECT_EQ(lib.read(song.c_str(), TAGSMITH_KIND_MP3, &block, 0, 0, 0), TAGSMITH_BAD_ARGUMENT);
}

TEST_F(TagsmithTest, WithoutItsOptionsFileNothingIsReadOrWritten) {
  // SetUp's successful init is followed by one that fails, and the failed one leaves the library
  // unready.
  EXPECT_EQ(lib.init(home().file("absent.ini").c_str()), 0);
  TagsmithTagBlock block;
  EXPECT_EQ(readTag(song, block), TAGSMITH_NOT_READY);
  EXPECT_EQ(writeTag(song, emptyBlock()), TAGSMITH_NOT_READY);
}

TEST_F(TagsmithTest, WriteReplacesTheFileWholeKeepingPermissionsAndLinks) {
  ASSERT_EQ(::chmod(song.c_str(), 0640), 0);
  std::string link = home().file("link.mp3");
  fs::create_symlink(song, link);
  struct stat before {};
  ASSERT_EQ(::stat(song.c_str(), &before), 0);
  TagsmithTagBlock block = emptyBlock();
  block.title = "Through the link";
  ASSERT_EQ(writeTag(link, block), TAGSMITH_OK);

  struct stat after {};
  ASSERT_EQ(::stat(song.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed into place";
  // 07777 masks out the file-type bits, so only the permissions 0640 set above are compared.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(fs::is_symlink(link));
  TagsmithTagBlock got;
  ASSERT_EQ(readTag(song, got), TAGSMITH_OK);
  EXPECT_EQ(text(got.title), "Through the link");
  int files = 0;
  for (auto& entry : fs::directory_iterator(home().path()))
    files += entry.path().extension() != ".ini";
  EXPECT_EQ(files, 2) << "no copy left behind";
}

TEST_F(TagsmithTest, AFileThatMayNotBeWrittenStaysAsItWas) {
  std::string original = readFile(song);
  ASSERT_EQ(::chmod(song.c_str(), 0444), 0);
  TagsmithTagBlock block = emptyBlock();
  block.title = "Refused";
  EXPECT_EQ(writeTag(song, block), TAGSMITH_WRITE_FAILED);
  EXPECT_EQ(readFile(song), original);

  if (::geteuid() == 0) GTEST_SKIP() << "root may add files to any folder";
  ASSERT_EQ(::chmod(song.c_str(), 0644), 0);
  // The file is writable again but the folder is not, so no new copy can be created beside it and
  // the write fails.
  ASSERT_EQ(::chmod(home().path().c_str(), 0555), 0);  // no room for the new copy
  EXPECT_EQ(writeTag(song, block), TAGSMITH_WRITE_FAILED);
  ASSERT_EQ(::chmod(home().path().c_str(), 0755), 0);
  EXPECT_EQ(readFile(song), original);
}

}  // namespace
