// Device-change notifications: one epoll descriptor over the udev monitor,
// an inotify watch on the declaration folder and a pidfd per declaring
// process, so that a virtual device leaves when its process dies.
#include <libudev.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>

#include "devices_sources.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

// A virtual device the monitor has announced.
struct Known {
  std::string devicePath;
  int pidFd = -1;  // readable once the declaring process has ended
};

int pidFdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A declaration that was gone, or whose process had ended, before it
// could be read: the device came and went between two looks, which is
// still an arrival and a removal. What is left of it is removed, as a
// device scan does.
void cameAndWent(const fs::path& file, std::vector<DeviceChange>& out) {
  std::error_code ignored;
  fs::remove(file, ignored);
  out.push_back({DeviceChange::Arrival, {}});
  out.push_back({DeviceChange::Removal, {}});
}

}  // namespace

struct DeviceChangeMonitor::State {
  fs::path dir;  // of the declarations
  int epollFd = -1;
  int inotifyFd = -1;
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  std::map<std::string, Known> known;  // by declaration file name

  ~State() {
    for (auto& [name, device] : known)
      if (device.pidFd >= 0) close(device.pidFd);
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
    if (inotifyFd >= 0) close(inotifyFd);
    if (epollFd >= 0) close(epollFd);
  }

  void watch(int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
  }

  // Real hardware events are optional: without udev there is no hardware.
  void startUdevMonitor() {
    context = udev_new();
    if (!context) return;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device");
    if (udev_monitor_enable_receiving(monitor) < 0) {
      udev_monitor_unref(monitor);
      monitor = nullptr;
      return;
    }
    watch(udev_monitor_get_fd(monitor));
  }

  // Records a live declaration; true when it is new.
  bool learn(const fs::path& file) {
    const std::string name = file.filename().string();
    if (known.count(name)) return false;
    auto declaration = devices::readLiveDeclaration(file);
    if (!declaration) return false;
    Known device{declaration->device.devicePath, pidFdOpen(declaration->pid)};
    if (device.pidFd >= 0) watch(device.pidFd);
    known[name] = device;
    return true;
  }

  void forget(std::map<std::string, Known>::iterator it, std::vector<DeviceChange>& out) {
    out.push_back({DeviceChange::Removal, it->second.devicePath});
    if (it->second.pidFd >= 0) close(it->second.pidFd);
    known.erase(it);
  }

  void readDeclarationEvents(std::vector<DeviceChange>& out) {
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      ssize_t n = read(inotifyFd, buffer, sizeof buffer);
      if (n <= 0) return;
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (event->len == 0) continue;
        const fs::path file = dir / event->name;
        if (file.extension() != devices::kDeclarationExtension) continue;
        const std::string name = file.filename().string();
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          if (learn(file)) {
            out.push_back({DeviceChange::Arrival, known[name].devicePath});
          } else if (!known.count(name)) {
            cameAndWent(file, out);
          }
        } else if (auto it = known.find(name); it != known.end()) {
          forget(it, out);
        }
      }
    }
  }

  void readProcessEnds(std::vector<DeviceChange>& out) {
    for (auto it = known.begin(); it != known.end();) {
      auto next = std::next(it);
      pollfd ended{it->second.pidFd, POLLIN, 0};
      if (it->second.pidFd >= 0 && poll(&ended, 1, 0) > 0) {
        std::error_code ignored;
        fs::remove(dir / it->first, ignored);
        forget(it, out);
      }
      it = next;
    }
  }

  void readHardwareEvents(std::vector<DeviceChange>& out) {
    if (!monitor) return;
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
      const char* action = udev_device_get_action(device);
      const char* node = udev_device_get_devnode(device);
      const std::string path = node ? node : udev_device_get_syspath(device);
      if (action && std::string_view(action) == "add") out.push_back({DeviceChange::Arrival, path});
      if (action && std::string_view(action) == "remove")
        out.push_back({DeviceChange::Removal, path});
      udev_device_unref(device);
    }
  }
};

DeviceChangeMonitor::DeviceChangeMonitor(std::unique_ptr<State> state) : state_(std::move(state)) {}
DeviceChangeMonitor::~DeviceChangeMonitor() = default;

std::unique_ptr<DeviceChangeMonitor> DeviceChangeMonitor::create() {
  auto state = std::make_unique<State>();
  const auto declarations = devices::declarationDir();
  if (!declarations) return nullptr;
  const fs::path& dir = state->dir = *declarations;
  std::error_code ec;
  fs::create_directories(dir, ec);
  state->epollFd = epoll_create1(EPOLL_CLOEXEC);
  state->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (ec || state->epollFd < 0 || state->inotifyFd < 0 ||
      inotify_add_watch(state->inotifyFd, dir.c_str(),
                        IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
    setLastError(ec ? errorFromErrno(ec.value()) : errorFromErrno(errno));
    return nullptr;
  }
  state->watch(state->inotifyFd);
  state->startUdevMonitor();
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == devices::kDeclarationExtension) state->learn(entry.path());
  }
  return std::unique_ptr<DeviceChangeMonitor>(new DeviceChangeMonitor(std::move(state)));
}

int DeviceChangeMonitor::fd() const { return state_->epollFd; }

std::vector<DeviceChange> DeviceChangeMonitor::takeChanges() {
  std::vector<DeviceChange> changes;
  state_->readDeclarationEvents(changes);
  state_->readProcessEnds(changes);
  state_->readHardwareEvents(changes);
  if (!changes.empty()) syncSerialComm();
  return changes;
}

}  // namespace orin::platform
