/*
 * Builds small music trees under the test's home and checks what findSongFiles returns. The tests
 * cover which files count as songs, how symbolic links and link cycles are handled, and how
 * unreadable folders and a raised cancel flag show up in the result.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "library/song_folder_search.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::test;
using orin::musicmgr::findSongFiles;

namespace {

class FolderSearchTest : public HomeTest {
 protected:
  // All trees are made below home/music, so found() can show paths relative to it.
  fs::path root() const { return home().path() / "music"; }
  void touch(const std::string& relative) { writeFile((root() / relative).string(), "x"); }
  std::vector<std::string> found(const std::string& folder) {
    auto files = findSongFiles(folder).files;
    // Paths are made relative to root and then sorted, so the expectations do not depend on the
    // order of the search.
    for (auto& file : files) file = fs::relative(file, root()).string();
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(FolderSearchTest, FindsMp3FilesInEverySubFolder) {
  fs::create_directories(root() / "a" / "b");
  touch("one.mp3");
  // The ending is matched without regard to case, while "notes.mp3.txt" and the folder named
  // "folder.mp3" are left out.
  touch("a/two.MP3");
  touch("a/b/three.Mp3");
  touch("a/cover.jpg");
  touch("a/b/notes.mp3.txt");
  fs::create_directories(root() / "folder.mp3");  // a folder is no song
  EXPECT_EQ(found(root().string()),
            (std::vector<std::string>{"a/b/three.Mp3", "a/two.MP3", "one.mp3"}));
  // A folder that does not exist gives an empty list rather than a failure.
  EXPECT_TRUE(findSongFiles((root() / "absent").string()).files.empty());
}

TEST_F(FolderSearchTest, LinkCyclesAndSecondLinksAddNothing) {
  fs::create_directories(root() / "a" / "b");
  touch("a/b/song.mp3");
  fs::create_directory_symlink(root(), root() / "a" / "b" / "back-to-top");  // a cycle
  fs::create_directory_symlink(root() / "a", root() / "again");              // a second way in
  fs::create_directories(home().path() / "elsewhere");
  writeFile((home().path() / "elsewhere" / "linked.mp3").string(), "x");
  fs::create_directory_symlink(home().path() / "elsewhere", root() / "linked");
  fs::create_symlink(root() / "nowhere", root() / "dangling.mp3");
  auto files = found(root().string());
  // There are two songs: song.mp3 once, though the cycle and the second link reach it again, and
  // linked.mp3 through a link to a folder outside the tree; the dangling link is not counted.
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(
      std::count_if(files.begin(), files.end(), [](auto& f) { return f.ends_with("song.mp3"); }),
      1);
  EXPECT_EQ(
      std::count_if(files.begin(), files.end(), [](auto& f) { return f.ends_with("linked.mp3"); }),
      1);
}

TEST_F(FolderSearchTest, UnreadableFoldersAreReportedAndCancelStops) {
  fs::create_directories(root() / "closed");
  touch("open.mp3");
  // Raised before the call, the flag stops the search at once: cancelled is set and no file is
  // listed.
  std::atomic<bool> cancel{true};
  auto stopped = findSongFiles(root().string(), &cancel);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.files.empty());
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ::chmod((root() / "closed").c_str(), 0);
  auto result = findSongFiles(root().string());
  ::chmod((root() / "closed").c_str(), 0755);
  EXPECT_EQ(result.files.size(), 1u);
  // The closed folder is listed as unreadable, while open.mp3 beside it is still found.
  EXPECT_EQ(result.unreadable, std::vector<std::string>{(root() / "closed").string()});
}

}  // namespace
