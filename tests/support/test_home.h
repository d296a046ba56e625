#pragma once
// Each test runs in its own ORIN_HOME: a fresh temporary folder that is set
// in the environment for the test and removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orin::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A file path inside the home (not created).
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// A GoogleTest fixture that gives every test its own ORIN_HOME and sets
// ORIN_DEBUG_LOG to a file inside it.
class HomeTest : public ::testing::Test {
 protected:
  HomeTest();
  ~HomeTest() override;
  const TempHome& home() const { return home_; }
  std::string debugLog() const;  // contents of the debug log so far

 private:
  TempHome home_;
};

// Folder of the built programs (ORIN_BIN_DIR, set by CTest).
std::string binDir();
// Path of a built program.
std::string program(const std::string& name);
// The source tree (ORIN_SOURCE_DIR, set by CTest).
std::string sourceDir();
// Copies the phone names table shipped beside the udev rule to where
// packaging/install puts it below the base folder home/suite, and returns
// that folder; recording it as the suite's BasePath is left to the caller.
std::filesystem::path placeShippedPhoneNames(const TempHome& home);
// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace orin::test
