/*
 * Gives each test a fresh ORIN_HOME in a new temporary folder and restores the former value when
 * the folder goes away. HomeTest adds a debug log path inside that home. The other helpers find
 * built programs and sources through environment variables, defaulting to ".", and read or write
 * whole files.
 */
#include "test_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orin::test {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orin-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (const char* old = getenv("ORIN_HOME")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("ORIN_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (hadPrevious_)
    setenv("ORIN_HOME", previous_.c_str(), 1);
  else
    unsetenv("ORIN_HOME");
  std::error_code ignored;
  // The error code keeps a failed removal from throwing in the destructor.
  std::filesystem::remove_all(path_, ignored);
}

HomeTest::HomeTest() { setenv("ORIN_DEBUG_LOG", home_.file("debug.log").c_str(), 1); }

// The variable is removed, not set back to any earlier value.
HomeTest::~HomeTest() { unsetenv("ORIN_DEBUG_LOG"); }

std::string HomeTest::debugLog() const { return readFile(home_.file("debug.log")); }

std::string binDir() {
  const char* dir = getenv("ORIN_BIN_DIR");
  return dir ? dir : ".";
}

std::string program(const std::string& name) { return binDir() + "/" + name; }

std::string sourceDir() {
  const char* dir = getenv("ORIN_SOURCE_DIR");
  return dir ? dir : ".";
}

std::filesystem::path placeShippedPhoneNames(const TempHome& home) {
  const std::filesystem::path base = home.path() / "suite";
  std::filesystem::create_directories(base / "udev");
  std::filesystem::copy_file(sourceDir() + "/packaging/udev/orin-phone-names.conf",
                             base / "udev" / "orin-phone-names.conf");
  return base;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  // A missing file leaves the stream empty, so an empty string comes back.
  return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
  // The file is overwritten if present; its folder must already exist.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace orin::test
