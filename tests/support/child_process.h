#pragma once
// A real child process for tests: started with arguments, its standard
// output read line by line, stopped with SIGTERM (then SIGKILL) when the
// object goes away.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orin::test {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();

  // The next line of standard output, without its newline; nullopt on end
  // of output or time-out.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads lines until one contains the text; returns it.
  std::optional<std::string> waitForLine(
      const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // SIGTERM, wait up to the time-out, then SIGKILL. Returns the exit status
  // as from waitpid (or -1).
  int stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits for the process to end by itself; the exit code, or -1 on
  // time-out or a signal.
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs a program to its end; returns its exit code and fills its output.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace orin::test
