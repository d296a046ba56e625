#pragma once
// A music database in the test's own home, opened through the entry points,
// and a second, plain SQLite connection to the same file for looking inside
// it and for injecting faults.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "orin/shelfdb/shelfdb.h"
#include "test_home.h"

namespace orin::test {

inline const std::string kMain = "Library";
inline const std::string kLatest = "Latest Songs";

// A plain connection to a database file; queries fail the current test.
class RawFile {
 public:
  explicit RawFile(const std::string& path);
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  void exec(const std::string& sql);
  // The first column of the first row, as text ("" when there is none).
  std::string value(const std::string& sql);
  // Every row of every table of the music database, as text.
  std::string dump();

 private:
  sqlite3* db_ = nullptr;
};

class ShelfTest : public HomeTest {
 protected:
  void SetUp() override { ASSERT_EQ(openShelf(), 1); }
  void TearDown() override { DB_SetDBFilename(""); }

  std::string dbPath() const { return home().file("vibo.db"); }
  int openShelf();
  // Closes the database so the file is complete on its own (no -wal).
  void closeShelf();

  static SongInfo song(const std::string& path, const std::string& title = "title");
  // Adds songs with these paths (playable) to the category.
  void put(const std::string& category, const std::vector<std::string>& paths);
  // Paths of the category's songs in stored order; fails the test when the
  // category cannot be read.
  std::vector<std::string> paths(const std::string& category);
  std::vector<std::string> categories();
};

}  // namespace orin::test
