// packaging/install puts a suite together that runs on its own: installed
// from a copy of the build folder, which is then removed, every program and
// library finds what it loads inside the base folder or the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "child_process.h"
#include "orin/platform/devices.h"
#include "test_home.h"
#include "test_pty.h"

namespace fs = std::filesystem;
using orin::test::ChildProcess;
using orin::test::runProgram;

namespace {

class InstallTest : public orin::test::HomeTest {};

bool isElf(const fs::path& file) {
  const std::string head = orin::test::readFile(file.string()).substr(0, 4);
  return head ==
         "\x7f"
         "ELF";
}

// Where ldd says a library was found ("NAME => PATH (ADDRESS)").
std::optional<fs::path> resolved(const std::string& ldd, const std::string& name) {
  const auto at = ldd.find(name + " => ");
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + name.size() + 4;
  return fs::path(ldd.substr(from, ldd.find(" (", from) - from));
}

TEST_F(InstallTest, TheInstalledSuiteRunsWithoutTheBuildFolder) {
  const fs::path build = home().path() / "build";
  const fs::path base = home().path() / "suite";
  fs::create_directories(build);
  fs::copy(orin::test::binDir(), build / "bin", fs::copy_options::recursive);
  std::string output;
  ASSERT_EQ(runProgram({orin::test::sourceDir() + "/packaging/install", "--build", build.string(),
                        "--base", base.string()},
                       &output, std::chrono::seconds(120)),
            0)
      << output;
  fs::remove_all(build);

  // Every installed program and library resolves the libraries it needs,
  // none from a build folder.
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_regular_file() || !isElf(entry.path())) continue;
    SCOPED_TRACE(entry.path().string());
    ++checked;
    std::string loaded;
    runProgram({"/usr/bin/ldd", entry.path().string()}, &loaded);
    EXPECT_EQ(loaded.find("not found"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find(orin::test::binDir()), std::string::npos) << loaded;
    if (auto library = resolved(loaded, "liborin_platform.so"))
      EXPECT_EQ(fs::canonical(*library), fs::canonical(base / "lib" / "liborin_platform.so"));
  }
  EXPECT_GT(checked, 2);

  // The udev rule and the phone names table are installed, and the table is
  // read where it was put: a port it lists gets the driver's name.
  EXPECT_TRUE(fs::exists(base / "udev" / "85-orin-phone.rules"));
  orin::test::Pty pty;
  orin::platform::VirtualDevice port{orin::platform::DeviceRole::Modem, pty.path(), "TAVO Mobile",
                                     "TAVO Mobile", "USB 1-1"};
  port.usb = {"0000", "0001", "01"};
  std::string com;
  ASSERT_TRUE(orin::platform::plugVirtualDevice(port, &com));
  std::vector<orin::platform::DeviceInterface> modems;
  orin::platform::presentDeviceInterfaces(orin::platform::kGuidModemInterface, modems);
  ASSERT_EQ(modems.size(), 1u);
  EXPECT_EQ(modems[0].friendlyName, "TAVO Mobile USB WMC Data Modem (" + com + ")");

  // The connection wizard starts and keeps running until it is stopped.
  const fs::path wizard = base / "Common" / "Linkstep";
  ASSERT_TRUE(fs::exists(wizard));
  ChildProcess running({wizard.string()});
  EXPECT_EQ(running.wait(std::chrono::seconds(3)), -1) << "ended at once";
  running.stop();
}

}  // namespace
