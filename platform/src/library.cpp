// LoadLibrary / GetProcAddress / FreeLibrary on dlopen.
#include "orin/platform/library.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "native_path.h"
#include "orin/platform/errors.h"

namespace fs = std::filesystem;

namespace orin::platform {

namespace {

using AttachHook = int (*)();

// As the Windows loader lock: a module is attached once before a second
// thread can use it. Recursive, for attach hooks that load modules too.
std::recursive_mutex& loaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

// References taken through LoadLibrary, by module, guarded by the loader
// lock. A handle that is not here (never loaded, or freed as often as it was
// loaded) is refused instead of reaching dlsym/dlclose, which would crash.
std::map<ModuleHandle, int>& loadedModules() {
  static std::map<ModuleHandle, int> modules;
  return modules;
}

bool isLoaded(ModuleHandle module) { return loadedModules().count(module) != 0; }

// Only the user and root may be able to change code that runs in the
// program: a file or folder that anyone else can write is not trusted.
bool othersCanWrite(const struct stat& info) {
  if (info.st_uid != geteuid() && info.st_uid != 0) return true;
  if (info.st_mode & S_IWOTH) return true;
  return (info.st_mode & S_IWGRP) && info.st_gid != getegid();
}

// The running program's folder; nullopt when the kernel does not tell.
std::optional<fs::path> executableFolder() {
  char target[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", target, sizeof target);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) return std::nullopt;
  return fs::path(std::string(target, static_cast<size_t>(n))).parent_path();
}

// The file a name refers to: an absolute path as given, any other name
// (bare or relative) in the program's folder, never in the current folder,
// which may be a shared one the user merely started the program from.
// kErrorAccessDenied when the file (or its folder) can be written by a user
// other than this one or root, kErrorModNotFound when there is none.
ErrorCode locate(const std::string& name, fs::path& found) {
  fs::path candidate = nativeLibraryName(name);
  if (candidate.empty()) return kErrorModNotFound;
  if (candidate.is_relative()) {
    const auto folder = executableFolder();
    if (!folder) return kErrorModNotFound;
    candidate = *folder / candidate;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(candidate, ec);
  struct stat info {
  }, folder{};
  if (ec || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kErrorModNotFound;
  if (stat(real.parent_path().c_str(), &folder) != 0 || othersCanWrite(info) ||
      othersCanWrite(folder))
    return kErrorAccessDenied;
  found = real;
  return kErrorSuccess;
}

// dlsym also finds symbols of the libraries a module depends on; Windows
// finds only the module's own exports. Keep to those.
void* ownSymbol(ModuleHandle module, const char* symbol) {
  void* address = dlsym(module, symbol);
  if (!address) return nullptr;
  link_map* moduleMap = nullptr;
  link_map* symbolMap = nullptr;
  Dl_info info{};
  if (dlinfo(module, RTLD_DI_LINKMAP, &moduleMap) != 0 ||
      !dladdr1(address, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) ||
      symbolMap != moduleMap)
    return nullptr;
  return address;
}

}  // namespace

std::string nativeLibraryName(const std::string& name) {
  std::string native = detail::nativeSeparators(name);
  constexpr size_t kSuffix = 4;  // ".dll"
  if (native.size() > kSuffix && strcasecmp(native.c_str() + native.size() - kSuffix, ".dll") == 0)
    native.replace(native.size() - kSuffix, kSuffix, ".so");
  return native;
}

std::string programDir() {
  const auto folder = executableFolder();
  return folder ? folder->string() : fs::current_path().string();
}

ModuleHandle LoadLibrary(const std::string& name) {
  fs::path file;
  if (ErrorCode err = locate(name, file); err != kErrorSuccess) {
    setLastError(err);
    return nullptr;
  }
  std::lock_guard lock(loaderLock());
  // A module already loaded only gains a reference; its attach hook ran
  // when it was first loaded, as DllMain's process attach does.
  if (ModuleHandle loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    ++loadedModules()[loaded];
    return loaded;
  }
  ModuleHandle module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    setLastError(kErrorBadExeFormat);
    return nullptr;
  }
  if (auto attach = reinterpret_cast<AttachHook>(ownSymbol(module, "DllProcessAttach"));
      attach && attach() == 0) {
    dlclose(module);
    setLastError(kErrorDllInitFailed);
    return nullptr;
  }
  ++loadedModules()[module];
  return module;
}

void* GetProcAddress(ModuleHandle module, const char* symbol) {
  std::lock_guard lock(loaderLock());
  if (!isLoaded(module) || !symbol) {
    setLastError(isLoaded(module) ? kErrorInvalidParameter : kErrorInvalidHandle);
    return nullptr;
  }
  void* address = ownSymbol(module, symbol);
  if (!address) setLastError(kErrorProcNotFound);
  return address;
}

bool FreeLibrary(ModuleHandle module) {
  std::lock_guard lock(loaderLock());
  auto loaded = loadedModules().find(module);
  if (loaded == loadedModules().end() || dlclose(module) != 0) {
    setLastError(kErrorInvalidHandle);
    return false;
  }
  if (--loaded->second == 0) loadedModules().erase(loaded);
  return true;
}

}  // namespace orin::platform
