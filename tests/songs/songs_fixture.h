#pragma once
// A music database in the test's own home and a program folder with Tagsmith,
// as the music manager has them.
#include <string>
#include <vector>

#include "mp3_corpus.h"
#include "orin/shelfdb/shelfdb.h"
#include "test_home.h"

namespace orin::test {

inline const std::string kMainLib = "Library";
inline const std::string kLatestLib = "Latest Songs";

class SongsTest : public HomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Folder (ending in '/') holding Tagsmith.so and its options.
  const std::string& programFolder() const { return programFolder_; }
  // A real MP3 file of `seconds` under the home, with these tags.
  std::string song(const std::string& relative, int seconds = 5, const std::string& title = {},
                   const std::string& artist = {}, const std::string& genre = {});
  std::vector<SongInfo> listOf(const std::string& library);

 private:
  std::string programFolder_;
};

}  // namespace orin::test
