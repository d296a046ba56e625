// The process list and the shell's "open".
#include "orin/platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "native_path.h"
#include "orin/platform/errors.h"
#include "process_info.h"

extern char** environ;

namespace orin::platform {

namespace detail {

std::optional<uint64_t> processStartTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name (field 2) may hold blanks and parentheses; the fields
  // after it start behind the last ')'. The start time is field 22.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22; ++index)
    if (!(fields >> field)) return std::nullopt;
  uint64_t ticks = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return ticks;
}

}  // namespace detail

std::string processExecutable(pid_t pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) return {};
  return std::string(target, static_cast<size_t>(n));
}

namespace {

// The pid a /proc entry names, or 0 for an entry that is no process.
pid_t pidOfEntry(const char* name) {
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(name, name + std::strlen(name), pid);
  return ec == std::errc() && *end == '\0' && pid > 0 ? pid : 0;
}

// Calls visit(pid, entry name) for every process in /proc.
template <typename Visit>
void forEachProcess(Visit visit) {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* entry = readdir(proc)) {
    if (const pid_t pid = pidOfEntry(entry->d_name)) visit(pid, entry->d_name);
  }
  closedir(proc);
}

// True when one of the process's open descriptors is the node.
bool holdsNode(const char* pid, const std::string& node) {
  const std::string fdDir = std::string("/proc/") + pid + "/fd";
  DIR* fds = opendir(fdDir.c_str());
  if (!fds) return false;
  bool found = false;
  while (dirent* fdEntry = readdir(fds)) {
    if (fdEntry->d_name[0] == '.') continue;
    char target[PATH_MAX];
    const std::string link = fdDir + "/" + fdEntry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && node.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

}  // namespace

std::vector<ProcessInfo> listProcesses() {
  std::vector<ProcessInfo> processes;
  forEachProcess([&](pid_t pid, const char*) {
    std::string executable = processExecutable(pid);
    if (!executable.empty()) processes.push_back({pid, std::move(executable)});
  });
  return processes;
}

std::vector<pid_t> portHolders(const std::string& devicePath) {
  std::vector<pid_t> holders;
  // /proc shows the node itself, not a link such as /dev/serial/by-id/...
  char real[PATH_MAX];
  const std::string node = realpath(devicePath.c_str(), real) ? real : devicePath;
  const pid_t self = getpid();
  forEachProcess([&](pid_t pid, const char* entry) {
    if (pid != self && holdsNode(entry, node)) holders.push_back(pid);
  });
  return holders;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  // The rules of the Windows C runtime: blanks and tabs separate words,
  // double quotes group them, 2n backslashes before a quote give n
  // backslashes and a grouping quote, 2n+1 give n backslashes and a literal
  // quote, and "" inside quotes is a literal quote.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < commandLine.size();) {
    const char c = commandLine[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      size_t backslashes = 0;
      while (i < commandLine.size() && commandLine[i] == '\\') ++backslashes, ++i;
      if (i < commandLine.size() && commandLine[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
          ++i;
        }
      } else {
        word.append(backslashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        word += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    word += c;
    ++i;
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

namespace {

// "scheme:..." with a scheme of two or more letters (so "C:\x" is no URL).
bool isUrl(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool allowed =
        std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return false;
  }
  return true;
}

std::string findInPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs from the grandchild between fork and exec: only async-signal-safe
// calls. Reports the failing errno through the pipe and never returns.
[[noreturn]] void execDetached(char* const argv[], const char* directory, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
  int devNull = open("/dev/null", O_RDONLY);
  if (devNull >= 0 && devNull != STDIN_FILENO) {
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  int err = 0;
  if (directory && chdir(directory) != 0) err = errno;
  if (err == 0) {
    // Nothing of the starter's but the standard output and error goes along
    // (the report pipe closes itself on exec).
    if (reportFd > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, reportFd - 1, 0);
    close_range(reportFd + 1, ~0U, 0);
    execve(argv[0], argv, environ);
    err = errno;
  }
  ssize_t ignored = write(reportFd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// Starts a program in its own session, not as our child: the intermediate
// child exits at once and is reaped here, so no zombie is left behind.
// 0 on success, else the errno of the failed start.
int spawnDetached(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* folder = directory.empty() ? nullptr : directory.c_str();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(report[0]);
    close(report[1]);
    return err;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) execDetached(argv.data(), folder, report[1]);
    int err = grandchild < 0 ? errno : 0;
    if (err != 0) {
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

bool isExecutableFile(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

bool shellExecuteOpen(const std::string& target, const std::string& parameters,
                      const std::string& folder) {
  const bool url = isUrl(target);
  // Made absolute here because the started program runs in its own folder.
  const std::string file =
      url || target.empty() ? target
                            : std::filesystem::absolute(detail::nativeSeparators(target)).string();
  const std::string directory = detail::nativeSeparators(folder);
  if (file.empty()) {
    setLastError(kErrorFileNotFound);
    return false;
  }
  struct stat info {};
  if (!directory.empty() && (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    setLastError(kErrorPathNotFound);
    return false;
  }
  if (!url && stat(file.c_str(), &info) != 0) {
    setLastError(errorFromErrno(errno));
    return false;
  }
  std::vector<std::string> args;
  if (!url && isExecutableFile(file)) {
    args.push_back(file);
    for (auto& word : splitCommandLine(parameters)) args.push_back(std::move(word));
  } else {
    const std::string opener = findInPath("xdg-open");
    if (opener.empty()) {
      setLastError(kErrorNoAssociation);
      return false;
    }
    args = {opener, file};
  }
  if (const int err = spawnDetached(args, directory); err != 0) {
    setLastError(err == ENOEXEC ? kErrorBadExeFormat : errorFromErrno(err));
    return false;
  }
  return true;
}

}  // namespace orin::platform
