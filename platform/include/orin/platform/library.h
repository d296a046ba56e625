#pragma once
// LoadLibrary / GetProcAddress / FreeLibrary on dlopen.
//
// A name ending in ".dll" (any case) loads the ".so" of the same base name.
// An absolute path is taken as given; any other name, bare ("LinkCore.dll")
// or relative ("Common\LinkCore.dll"), is taken from the running program's
// folder. The current folder is never searched: a library planted where a
// program is started from does not run in it. A file is refused
// (kErrorAccessDenied) when it or its folder can be written by a user other
// than this one or root.
// After dlopen the loader calls the library's optional exported
// `extern "C" int DllProcessAttach(void)`; when it returns 0 the library is
// unloaded again and the load fails (as a DllMain that returns FALSE).
#include <string>

namespace orin::platform {

using ModuleHandle = void*;

// nullptr on failure; the last error is set.
ModuleHandle LoadLibrary(const std::string& name);
void* GetProcAddress(ModuleHandle module, const char* symbol);
bool FreeLibrary(ModuleHandle module);

// The ".dll" → ".so" rule alone (exposed for tests and diagnostics).
std::string nativeLibraryName(const std::string& name);

// The folder of the running program.
std::string programDir();

// A library loaded for the span of one use and freed after it, as the
// programs load LinkCore for each call.
class ScopedLibrary {
 public:
  explicit ScopedLibrary(const std::string& name) : module_(LoadLibrary(name)) {}
  ~ScopedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // The entry point as its function type; nullptr when the library or the
  // entry point is missing.
  template <class Function>
  Function bind(const char* symbol) const {
    return module_ ? reinterpret_cast<Function>(GetProcAddress(module_, symbol)) : nullptr;
  }

 private:
  ModuleHandle module_;
};

}  // namespace orin::platform
