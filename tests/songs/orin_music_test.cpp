// orin-music as a user runs it, on its own database file.
#include "child_process.h"
#include "mp3_corpus.h"
#include "test_home.h"

using namespace orin::test;

namespace {

class OrinMusicTest : public HomeTest {
 protected:
  // Puts the program path before the arguments; output is captured only when a string is given.
  int run(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), program("orin-music"));
    return runProgram(args, output);
  }
};

// b.mp3 is a 125-second variable-bitrate file in a subfolder, so a directory add must descend into
// subfolders; a.mp3 uses the default spec.
TEST_F(OrinMusicTest, AddsListsAndDescribesSongs) {
  Mp3Spec vbr;
  vbr.seconds = 125;
  vbr.bitrates = {128, 320};
  vbr.header = VbrHeaderKind::Xing;
  writeMp3(home().file("music/sub/b.mp3"), vbr);
  writeMp3(home().file("music/a.mp3"), Mp3Spec{});
  std::string db = home().file("vibo.db");

  std::string output;
  EXPECT_EQ(run({"--db", db, "add", home().file("music")}, &output), 0);
  EXPECT_NE(output.find("2 songs added to Music Library"), std::string::npos) << output;
  // Adding a path that is already stored still exits 0.
  EXPECT_EQ(run({"--db", db, "add", home().file("music/a.mp3")}), 0);  // known: nothing to do
  EXPECT_EQ(run({"--db", db, "list"}, &output), 0);
  // The row for a.mp3 must hold its path followed by tab-separated fields that include genre Other
  // and length 00:05.
  EXPECT_NE(output.find(home().file("music/a.mp3") + "\t\t\t\tOther\t00:05\t"), std::string::npos)
      << output;
  EXPECT_NE(output.find("\t02:05\t"), std::string::npos) << output;
  EXPECT_EQ(run({"--db", db, "libraries"}, &output), 0);
  EXPECT_EQ(output, "Music Library\nLatest Songs\n");
  // info reads the file directly and needs no --db.
  EXPECT_EQ(run({"info", home().file("music/sub/b.mp3")}, &output), 0);
  EXPECT_NE(output.find("bitrate: 223 kbit/s (VBR)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("length: 02:05\n"), std::string::npos) << output;
  EXPECT_NE(output.find("genre number: 12\n"), std::string::npos) << output;
}

// Exit code 1 covers failures: an unreadable song, an unknown library and a file that is not a
// database. Exit code 2 covers usage errors: no arguments, an unknown command, info without a
// path, list with an option it rejects, and --db without a value.
TEST_F(OrinMusicTest, FailuresAndUsageHaveTheirExitCodes) {
  std::string db = home().file("vibo.db");
  writeFile(home().file("junk.mp3"), "junk");
  EXPECT_EQ(run({"--db", db, "add", home().file("junk.mp3")}), 1);
  EXPECT_EQ(run({"info", home().file("junk.mp3")}), 1);
  EXPECT_EQ(run({"--db", db, "list", "No such library"}), 1);
  writeFile(home().file("not-a-db"), std::string(5000, 'x'));
  EXPECT_EQ(run({"--db", home().file("not-a-db"), "libraries"}), 1);
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"dance"}), 2);
  EXPECT_EQ(run({"info"}), 2);
  EXPECT_EQ(run({"list", "--to", "x"}), 2);
  EXPECT_EQ(run({"--db"}), 2);
}

}  // namespace
