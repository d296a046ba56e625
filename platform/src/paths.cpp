#include "orin/platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

std::string env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

fs::path ensure(const fs::path& dir, fs::perms mode) {
  std::error_code ec;
  if (fs::create_directories(dir, ec)) fs::permissions(dir, mode, ec);
  return dir;
}

}  // namespace

fs::path homeDir() {
  if (auto home = env("ORIN_HOME"); !home.empty()) return home;
  if (auto data = env("XDG_DATA_HOME"); !data.empty()) return fs::path(data) / "orin-pc-suite2";
  return fs::path(env("HOME")) / ".local/share/orin-pc-suite2";
}

fs::path registryDir() {
  if (!env("ORIN_HOME").empty()) return ensure(homeDir() / "registry", fs::perms::owner_all);
  auto config = env("XDG_CONFIG_HOME");
  fs::path base = config.empty() ? fs::path(env("HOME")) / ".config" : fs::path(config);
  return ensure(base / "orin-pc-suite2" / "registry", fs::perms::owner_all);
}

fs::path runtimeDir() {
  fs::path dir;
  if (!env("ORIN_HOME").empty())
    dir = homeDir() / "run";
  else if (auto xdg = env("XDG_RUNTIME_DIR"); !xdg.empty())
    dir = fs::path(xdg) / "orin-pc-suite2";
  else
    dir = "/tmp/orin-pc-suite2-" + std::to_string(getuid());
  ensure(dir, fs::perms::owner_all);
  // The folder holds sockets and locks: it must stay private to the user.
  chmod(dir.c_str(), 0700);
  return dir;
}

fs::path autostartDir() {
  if (!env("ORIN_HOME").empty()) return ensure(homeDir() / "autostart", fs::perms::owner_all);
  auto config = env("XDG_CONFIG_HOME");
  fs::path base = config.empty() ? fs::path(env("HOME")) / ".config" : fs::path(config);
  return ensure(base / "autostart", fs::perms::owner_all);
}

fs::path logDir() {
  if (!env("ORIN_HOME").empty()) return ensure(homeDir() / "log", fs::perms::owner_all);
  auto state = env("XDG_STATE_HOME");
  fs::path base = state.empty() ? fs::path(env("HOME")) / ".local/state" : fs::path(state);
  return ensure(base / "orin-pc-suite2", fs::perms::owner_all);
}

}  // namespace orin::platform
