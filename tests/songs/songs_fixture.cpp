/*
 * Gives each song test a database and a program folder inside the test's home. SetUp copies
 * Tagsmith.so and its options into that folder and points the database at home/vibo.db with the
 * two library names; TearDown clears the file name again. song() writes a real MP3, and listOf()
 * reads a library back.
 */
#include "songs_fixture.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace orin::test {

void SongsTest::SetUp() {
  fs::path folder = home().path() / "Vibo";
  fs::create_directories(folder);
  fs::copy_file(binDir() + "/Tagsmith.so", folder / "Tagsmith.so");
  fs::copy_file(binDir() + "/id3tag_options.ini", folder / "id3tag_options.ini");
  // Ends in '/', as the header promises.
  programFolder_ = folder.string() + "/";
  DB_SetDBFilename(home().file("vibo.db"));
  DB_SetMainDBName(kMainLib);
  DB_SetLatestDBName(kLatestLib);
  ASSERT_EQ(DB_CheckDB(), 1);
}

void SongsTest::TearDown() { DB_SetDBFilename(""); }

std::string SongsTest::song(const std::string& relative, int seconds, const std::string& title,
                            const std::string& artist, const std::string& genre) {
  std::string path = (home().path() / relative).string();
  Mp3Spec spec;
  spec.seconds = seconds;
  writeMp3(path, spec);
  // With no tag given, the file keeps whatever writeMp3 made.
  if (!title.empty() || !artist.empty() || !genre.empty()) {
    TagLib::MPEG::File file(path.c_str());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
    tag->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    tag->setGenre(TagLib::String(genre, TagLib::String::UTF8));
    file.save(TagLib::MPEG::File::ID3v2);
  }
  return path;
}

std::vector<SongInfo> SongsTest::listOf(const std::string& library) {
  std::vector<SongInfo> songs;
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(DB_GetListInfo(library, songs), 1);
  return songs;
}

}  // namespace orin::test
