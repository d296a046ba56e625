/*
 * Works out where the suite keeps its data, registry, autostart entries, logs and runtime locks,
 * taking ORIN_HOME first, then the XDG variables, then HOME. Most getters create their folder
 * owner-only when it is missing. The runtime folder gets a stricter check: it must be a real
 * folder of the effective user that no group or other user can reach. A refusal sets the last
 * error to access denied and is reported once per message. runtimeDir returns the path even when
 * it is refused; privateRuntimeDir returns nullopt.
 */
#include "orin/platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "orin/platform/debug.h"
#include "orin/platform/errors.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

std::string env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Permissions are set only when create_directories made something, so an existing folder keeps its
// mode. Errors are ignored, and the path is returned either way.
fs::path ensure(const fs::path& dir, fs::perms mode) {
  std::error_code ec;
  if (fs::create_directories(dir, ec)) fs::permissions(dir, mode, ec);
  return dir;
}

// Why the folder may not hold the user's sockets and locks; empty when it is
// a folder of this user that nobody else can reach.
std::string unsafeBecause(const fs::path& dir) {
  struct stat info {};
  // lstat judges a link itself rather than its target, so a link is refused instead of being
  // followed.
  if (lstat(dir.c_str(), &info) != 0) return std::string("cannot be read: ") + strerror(errno);
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != geteuid()) return "it belongs to user " + std::to_string(info.st_uid);
  // Any group or other bit refuses the folder; for example, mode 0750 gives "other users can reach
  // it (mode 0750)".
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
    return std::string("other users can reach it (mode ") + mode + ")";
  }
  return {};
}

// Creates dir with mode 0700 when missing and checks it. An unsafe folder is
// refused, never repaired: someone else may already have put files there.
bool privateFolder(const fs::path& dir) {
  std::error_code ignored;
  fs::create_directories(dir.parent_path(), ignored);
  // EEXIST is accepted so that an existing entry still goes through the check below. An existing
  // file of another kind also gives EEXIST and is then refused as not a folder.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    setLastError(errorFromErrno(errno));
    return false;
  }
  const std::string reason = unsafeBecause(dir);
  if (reason.empty()) return true;
  // Said once per folder and reason, not on every call.
  static std::mutex reportedMutex;
  static std::set<std::string> reported;
  const std::string message =
      "orin-pc-suite2: refusing the runtime folder " + dir.string() + ": " + reason;
  {
    std::lock_guard lock(reportedMutex);
    // insert reports false for a message already in the set, so each folder and reason is printed
    // only once per process.
    if (reported.insert(message).second) {
      fprintf(stderr, "%s\n", message.c_str());
      OutputDebugString(message);
    }
  }
  setLastError(kErrorAccessDenied);
  return false;
}

fs::path runtimeLocation() {
  // With ORIN_HOME=/srv/o the runtime folder is /srv/o/run. The /tmp fallback names the real uid,
  // while unsafeBecause compares the owner with the effective uid.
  if (!env("ORIN_HOME").empty()) return homeDir() / "run";
  if (auto xdg = env("XDG_RUNTIME_DIR"); !xdg.empty()) return fs::path(xdg) / "orin-pc-suite2";
  return "/tmp/orin-pc-suite2-" + std::to_string(getuid());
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
  const fs::path dir = runtimeLocation();
  // The check's result is dropped here; only privateRuntimeDir lets a caller act on a refusal.
  privateFolder(dir);
  return dir;
}

std::optional<fs::path> privateRuntimeDir() {
  const fs::path dir = runtimeLocation();
  if (!privateFolder(dir)) return std::nullopt;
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
