#pragma once
// What the phone-link robustness tests share: a virtual phone process
// serving a store folder, and what this process holds, counted from /proc.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "orin/platform/paths.h"
#include "test_home.h"

namespace orin::robustness {

// An orin-virtual-phone; the COM number and device of its last port once it
// is ready: the OBEX port of a phone with a file store, else its modem port.
class PhoneProcess {
 public:
  // A phone with a file store: a modem port and an OBEX port.
  PhoneProcess(const std::filesystem::path& store, const std::vector<std::string>& faults)
      : PhoneProcess(withFaults({"--store", store.string()}, faults), 2) {}
  // A phone with a modem port only.
  explicit PhoneProcess(const std::vector<std::string>& faults)
      : PhoneProcess(withFaults({}, faults), 1) {}

  int port() const { return port_; }
  const std::string& device() const { return device_; }
  test::ChildProcess& process() { return *process_; }

 private:
  PhoneProcess(const std::vector<std::string>& args, int ports) {
    std::vector<std::string> argv = {test::program("orin-virtual-phone")};
    argv.insert(argv.end(), args.begin(), args.end());
    process_ = std::make_unique<test::ChildProcess>(argv);
    // One line per port: "COMn DEVICE DESCRIPTION".
    for (int i = 0; i < ports; ++i) {
      auto line = process_->readLine(std::chrono::seconds(60));
      if (!line || line->rfind("COM", 0) != 0) return;
      const size_t device = line->find(' ') + 1;
      port_ = std::stoi(line->substr(3));
      device_ = line->substr(device, line->find(' ', device) - device);
    }
  }
  static std::vector<std::string> withFaults(std::vector<std::string> args,
                                             const std::vector<std::string>& faults) {
    for (const std::string& fault : faults) args.insert(args.end(), {"--fault", fault});
    return args;
  }

  std::unique_ptr<test::ChildProcess> process_;
  int port_ = -1;
  std::string device_;
};

inline size_t entriesIn(const std::filesystem::path& folder) {
  size_t count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++count;
  return count;
}

inline size_t openDescriptors() { return entriesIn("/proc/self/fd"); }
inline size_t threads() { return entriesIn("/proc/self/task"); }

// How many of this process's descriptors lead to the device.
inline size_t descriptorsOf(const std::string& device) {
  size_t count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
    if (std::filesystem::read_symlink(entry.path(), ec) == device) ++count;
  return count;
}

// Files in the runtime folder (window sockets, mutex and COM-number locks).
inline std::vector<std::filesystem::path> runtimeFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(platform::runtimeDir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  return files;
}

// The runtime folder's lock files that some live descriptor still locks.
inline std::vector<std::filesystem::path> heldLocks() {
  std::vector<std::filesystem::path> held;
  for (const auto& file : runtimeFiles()) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) held.push_back(file);
    ::close(fd);
  }
  return held;
}

}  // namespace orin::robustness
