/*
 * Exercises the process helpers against the live system: listing processes and finding a pid's
 * executable through /proc, splitting a command line into words, and shellExecuteOpen, which runs
 * an executable detached in a chosen folder or passes other files and URLs to xdg-open.
 * ProcessTest moves into the test home for each test and restores the working folder and PATH
 * afterwards, because the open tests edit PATH and name files relative to the current folder.
 * Started programs are detached, so their effects are seen only in the files they write, which
 * waitForFile polls for.
 */
#include "orin/platform/process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "orin/platform/errors.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::readFile;
using orin::test::writeFile;

namespace {

class ProcessTest : public orin::test::HomeTest {
 protected:
  // Saves the folder and PATH before entering the test home, so relative names such as
  // "scripts\\args.sh" resolve inside it.
  ProcessTest() : previousDir_(fs::current_path()), previousPath_(getenv("PATH")) {
    fs::current_path(home().path());
  }
  // The destructor runs even when an assertion fails, so the next test always starts with the
  // original folder and PATH.
  ~ProcessTest() override {
    fs::current_path(previousDir_);
    setenv("PATH", previousPath_.c_str(), 1);
  }

  void writeScript(const std::string& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    // Mode 0755 makes the script executable, and its shebang line has the kernel run it with
    // /bin/sh.
    chmod(path.c_str(), 0755);
  }

  // The started program runs detached; its output file is the only sign.
  std::string waitForFile(const std::string& path) {
    // Polls at most 1000 times at 10 ms, about ten seconds, and then reads the file anyway, so a
    // timeout shows up as a content mismatch.
    for (int i = 0; i < 1000 && !fs::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readFile(path);
  }

 private:
  fs::path previousDir_;
  std::string previousPath_;
};

TEST_F(ProcessTest, ListContainsThisProcess) {
  // /proc/self/exe is the kernel's link to the running test binary, which both listProcesses and
  // processExecutable must report.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  auto processes = listProcesses();
  auto found = std::find_if(processes.begin(), processes.end(),
                            [](const ProcessInfo& p) { return p.pid == getpid(); });
  ASSERT_NE(found, processes.end());
  EXPECT_EQ(found->executable, self);
  EXPECT_EQ(processExecutable(getpid()), self);
}

TEST_F(ProcessTest, ExecutableOfAnEndedProcessIsEmpty) {
  // The child exits at once and is reaped, so its pid no longer names a process and the lookup
  // must give an empty string.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(processExecutable(child), "");
}

// The cases trace these rules: blanks and tabs separate words; quotes may open and close inside a
// word; "" inside quotes gives one literal quote; 2n backslashes before a quote give n backslashes
// and the quote toggles; 2n+1 give n backslashes and a literal quote; other backslashes stay as
// they are; an unclosed quote runs to the end.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"   ", {}},
      {"-music", {"-music"}},
      {"one  two\tthree", {"one", "two", "three"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\\\"quoted\\\"", {"\"quoted\""}},
      {"C:\\dir\\ \"C:\\my dir\\\\\"", {"C:\\dir\\", "C:\\my dir\\"}},
      {"a\\\\\\b", {"a\\\\\\b"}},
      {"\"unterminated here", {"unterminated here"}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(splitCommandLine(line), words) << line;
}

TEST_F(ProcessTest, OpenRunsAnExecutableDetachedWithItsParametersInItsFolder) {
  fs::create_directories("scripts");
  fs::create_directories("work place");
  // The script writes each argument in brackets on its own line, then its working folder, and
  // renames the temporary file at the end, so the poll never reads a half-written args.txt.
  writeScript("scripts/args.sh",
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.tmp\n"
              "pwd >> args.tmp\nmv args.tmp args.txt\n");
  const fs::path work = home().path() / "work place";

  // The program path uses a backslash, yet scripts/args.sh must run, and "two words" must arrive
  // as one argument.
  ASSERT_TRUE(shellExecuteOpen("scripts\\args.sh", "one \"two words\"  three", work.string()));

  EXPECT_EQ(waitForFile((work / "args.txt").string()),
            "[one]\n[two words]\n[three]\n" + work.string() + "\n");
  // Detached: the start left no child of ours behind, not even a zombie.
  errno = 0;
  // With no children left, waitpid(-1, ..., WNOHANG) fails with ECHILD; a remaining child or
  // zombie would make it return 0 or a pid instead.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, OpenHandsOtherFilesAndUrlsToXdgOpen) {
  fs::create_directories("bin");
  // The xdg-open script, put first on PATH, records its first argument under $ORIN_HOME, and
  // renames the file so the reader sees all of it.
  writeScript("bin/xdg-open",
              "printf '%s' \"$1\" > \"$ORIN_HOME/opened.tmp\"\n"
              "mv \"$ORIN_HOME/opened.tmp\" \"$ORIN_HOME/opened.txt\"\n");
  setenv("PATH", (home().file("bin") + ":" + getenv("PATH")).c_str(), 1);
  writeFile("page.htm", "<html></html>");
  auto opened = [&](const std::string& target) {
    fs::remove(home().file("opened.txt"));
    // Removing the old result first makes waitForFile wait for this call's output; the script
    // records only $1, so the parameters never appear.
    return shellExecuteOpen(target, "ignored") ? waitForFile(home().file("opened.txt")) : "";
  };

  // A relative document name reaches xdg-open as an absolute path inside the current folder.
  EXPECT_EQ(opened("page.htm"), (home().path() / "page.htm").string());
  EXPECT_EQ(opened("https://example.org/a?b=c"), "https://example.org/a?b=c");
}

TEST_F(ProcessTest, OpenOfAMissingFileOrFolderFails) {
  // Each failure sets a distinct error: a program that does not exist, a working folder that does
  // not exist, and a URL with no xdg-open on PATH.
  EXPECT_FALSE(shellExecuteOpen("no-such-program", "-x"));
  EXPECT_EQ(lastError(), kErrorFileNotFound);
  writeScript("run.sh", "true\n");
  EXPECT_FALSE(shellExecuteOpen("run.sh", "", "no-such-folder"));
  EXPECT_EQ(lastError(), kErrorPathNotFound);
  setenv("PATH", home().path().c_str(), 1);  // no xdg-open there
  EXPECT_FALSE(shellExecuteOpen("https://example.org/"));
  EXPECT_EQ(lastError(), kErrorNoAssociation);
}

}  // namespace
