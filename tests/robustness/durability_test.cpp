// A value just written must survive a power cut: the writers of shared files
// and of the user's data flush the new file before renaming it over the old
// one, and flush the folder after the rename. Each writer runs as a real
// process with a preloaded tracer that records its fsync and rename calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "orin/platform/library.h"
#include "orin/platform/paths.h"
#include "orin/platform/registry.h"
#include "song_files.h"
#include "virtual_phone_fixture.h"

namespace orin::test {
namespace {

namespace fs = std::filesystem;

// A program built beside the tests.
std::string helper(const std::string& name) {
  return (fs::path(platform::programDir()) / name).string();
}

class DurabilityTest : public PhoneStoreTest {
 protected:
  // Runs a program with the tracer preloaded; its fsync and rename calls, in order.
  std::vector<std::string> traced(const std::vector<std::string>& argv) {
    const std::string trace = home().file("sync-trace.log");
    fs::remove(trace);
    const std::string previousAsan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ORIN_SYNC_TRACE", trace.c_str(), 1);
    setenv("LD_PRELOAD", helper("orin-sync-trace.so").c_str(), 1);
    // Under AddressSanitizer the tracer comes before its runtime; the tracer
    // replaces no function the runtime watches.
    setenv("ASAN_OPTIONS", (previousAsan + ":verify_asan_link_order=0").c_str(), 1);
    std::string output;
    const int status = runProgram(argv, &output, std::chrono::seconds(60));
    unsetenv("LD_PRELOAD");
    unsetenv("ORIN_SYNC_TRACE");
    setenv("ASAN_OPTIONS", previousAsan.c_str(), 1);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> lines;
    std::istringstream in(readFile(trace));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::string resolved(const fs::path& file) {
    return (fs::canonical(file.parent_path()) / file.filename()).string();
  }

  // The file that was renamed over target was flushed before the rename, and
  // target's folder after it.
  static void expectDurableReplace(const std::vector<std::string>& trace, const fs::path& target) {
    const std::string file = resolved(target);
    const std::string folder = fs::canonical(target.parent_path()).string();
    std::ostringstream all;
    for (const auto& line : trace) all << line << '\n';
    SCOPED_TRACE("target " + file + ", calls:\n" + all.str());
    size_t rename = trace.size();
    std::string temporary;
    for (size_t i = 0; i < trace.size(); ++i) {
      const std::string suffix = " " + file;
      const auto& line = trace[i];
      if (line.rfind("rename ", 0) == 0 && line.size() > suffix.size() &&
          line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
        rename = i;
        temporary = line.substr(7, line.size() - 7 - suffix.size());
      }
    }
    ASSERT_LT(rename, trace.size()) << "nothing was renamed over the target";
    bool fileFlushed = false;
    for (size_t i = 0; i < rename; ++i) fileFlushed |= trace[i] == "fsync " + temporary;
    EXPECT_TRUE(fileFlushed) << "the new file was not flushed before the rename";
    bool folderFlushed = false;
    for (size_t i = rename + 1; i < trace.size(); ++i)
      folderFlushed |= trace[i] == "fsync " + folder;
    EXPECT_TRUE(folderFlushed) << "the folder was not flushed after the rename";
  }
};

TEST_F(DurabilityTest, SharedFilesReachTheDiskBeforeAndAfterTheirRename) {
  // The registry hive, through the registry tool.
  expectDurableReplace(
      traced({program("orin-reg"), "add", "HKCU\\Durable", "/v", "Value", "/d", "kept", "/f"}),
      platform::registryDir() / "HKCU.reg");

  // The connection file, through LinkCore.
  const fs::path common = home().path() / "Common";
  fs::create_directories(common);
  platform::registry::writeString(platform::Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common",
                                  "ProductDir", common.string());
  expectDurableReplace(traced({helper("orin-durable-writer"), "conninfo", program("LinkCore.so")}),
                       common / "Conninfo.ini");

  // The music manager's settings.
  const fs::path vibo = home().path() / "Vibo";
  fs::create_directories(vibo);
  expectDurableReplace(traced({helper("orin-durable-writer"), "settings", vibo.string()}),
                       vibo / "vibo.cfg");
}

TEST_F(DurabilityTest, TheUsersSongsReachTheDiskBeforeAndAfterTheirRename) {
  // A song whose tags are rewritten.
  const fs::path song = home().path() / "music" / "song.mp3";
  fs::create_directories(song.parent_path());
  writeSong(song, {"Before", "Ann", "", "", 40});
  expectDurableReplace(traced({helper("orin-durable-writer"), "tags", program("Tagsmith.so"),
                               program("id3tag_options.ini"), song.string()}),
                       song);

  // A song copied from the phone to the PC.
  writeSong(storeDir() / "Sounds" / "on-phone.mp3", {"Here", "Ann", "", "", 40});
  const int port = startPhone();
  ASSERT_GT(port, 0);
  const fs::path to = home().path() / "copied";
  fs::create_directories(to);
  expectDurableReplace(traced({program("orin-phone"), "--port", "COM" + std::to_string(port), "get",
                               "on-phone.mp3", "--to", to.string()}),
                       to / "on-phone.mp3");
}

}  // namespace
}  // namespace orin::test
