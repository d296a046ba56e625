/*
 * Tests LoadLibrary, GetProcAddress and FreeLibrary over dlopen, using two fixture libraries built
 * beside the test program. LibraryTest moves the current folder into the per-test home for its
 * lifetime, so copies planted there can show which file actually gets loaded. isLoaded checks
 * whether a file is already mapped without loading it. The tests cover mapping .dll names to .so,
 * searching only the program's folder, refusing libraries that others can change, an attach hook
 * that fails, lastError codes, and stale or foreign handles.
 */
#include "orin/platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "orin/platform/errors.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;

namespace {

// The fixtures are built beside this test program.
const fs::path kFixture = fs::path(programDir()) / "OrinFixture.so";
// The fixture whose attach hook returns zero, so loading it must fail.
const fs::path kRefusing = fs::path(programDir()) / "OrinFixtureRefuse.so";

using IntFunction = int (*)();

int callInt(ModuleHandle module, const char* name) {
  auto function = reinterpret_cast<IntFunction>(GetProcAddress(module, name));
  // -1 stands for a missing symbol and differs from every answer the fixture gives (42 and 1).
  return function ? function() : -1;
}

bool isLoaded(const fs::path& file) {
  // RTLD_NOLOAD returns a handle only if the file is already mapped, and it adds a reference,
  // which dlclose drops again so the check does not keep the library loaded.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class LibraryTest : public orin::test::HomeTest {
 protected:
  // The constructor saves the current folder before changing it, and the destructor restores it so
  // later tests start where they were.
  LibraryTest() : previous_(fs::current_path()) { fs::current_path(home().path()); }
  ~LibraryTest() override { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(NativeLibraryName, MapsDllNamesToSharedObjects) {
  const std::pair<std::string, std::string> cases[] = {
      {"LinkCore.dll", "LinkCore.so"},
      {"Ferrylink.DLL", "Ferrylink.so"},
      {"Common\\LinkCore.dll", "Common/LinkCore.so"},
      {"/opt/x/Tagsmith.Dll", "/opt/x/Tagsmith.so"},
      {"plain.so", "plain.so"},
      {"notes.dllx", "notes.dllx"},
      {".dll", ".dll"},
  };
  // Only a trailing ".dll", in any case, is replaced by ".so", and backslashes become slashes.
  // ".dllx" and the bare ".dll" are left unchanged.
  for (const auto& [name, native] : cases) EXPECT_EQ(nativeLibraryName(name), native) << name;
}

TEST_F(LibraryTest, LoadsDllNameFromBesideTheProgramAndAttachesOnce) {
  ModuleHandle first = LoadLibrary("OrinFixture.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(callInt(first, "FixtureAnswer"), 42);
  ModuleHandle second = LoadLibrary("OrinFixture.dll");
  // Loading the same name a second time returns the same handle, and the attach hook has run only
  // once.
  ASSERT_EQ(second, first);
  EXPECT_EQ(callInt(first, "FixtureAttachCount"), 1);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_TRUE(FreeLibrary(first));
  // Each of the two loads needs its own FreeLibrary; only after both is the fixture unmapped.
  EXPECT_FALSE(isLoaded(kFixture));
}

TEST_F(LibraryTest, NeverLoadsFromTheCurrentFolder) {
  // The test works from its home: libraries planted there under the names
  // asked for, bare or relative, are never loaded.
  fs::create_directory("sub");
  fs::copy_file(kFixture, "HomeOnly.so");
  fs::copy_file(kFixture, "sub/Nested.so");
  // Bare, "./" and sub-folder forms, in both .dll and .so spelling, exist only in the current
  // folder. Each must fail with kErrorModNotFound because nothing by that name sits beside the
  // program.
  for (const char* name : {"HomeOnly.dll", "HomeOnly.so", "./HomeOnly.so", "sub\\Nested.dll",
                           "sub/Nested.so", "Nested.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(lastError(), kErrorModNotFound);
  }
  EXPECT_FALSE(isLoaded(home().path() / "HomeOnly.so"));
  EXPECT_FALSE(isLoaded(home().path() / "sub" / "Nested.so"));
}

TEST_F(LibraryTest, RelativePathsAreTakenFromTheProgramsFolder) {
  // The same file under the same relative names in the current folder is
  // not the one loaded.
  const std::string programFolder = fs::path(programDir()).filename().string();
  fs::create_directory(programFolder);
  fs::copy_file(kFixture, "OrinFixture.so");
  fs::copy_file(kFixture, fs::path(programFolder) / "OrinFixture.so");
  for (const std::string& name :
       {std::string("./OrinFixture.dll"), "..\\" + programFolder + "\\OrinFixture.dll"}) {
    SCOPED_TRACE(name);
    ModuleHandle module = LoadLibrary(name);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(isLoaded(kFixture));
    EXPECT_FALSE(isLoaded(home().path() / "OrinFixture.so"));
    EXPECT_FALSE(isLoaded(home().path() / programFolder / "OrinFixture.so"));
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST_F(LibraryTest, RefusesALibraryOthersCanChange) {
  const fs::path shared = home().path() / "shared";
  fs::create_directory(shared);
  fs::copy_file(kFixture, shared / "Writable.so");
  // A file that any user can write.
  chmod((shared / "Writable.so").c_str(), 0666);
  fs::copy_file(kFixture, shared / "InOpenFolder.so");
  fs::copy_file(kFixture, shared / "Planted.so");
  struct Case {
    std::string name;
    mode_t folderMode;
    bool needsRoot;
  };
  // Three ways others could change a library: a world-writable file, a file in a world-writable
  // sticky folder (01777), and a file owned by another user.
  const Case cases[] = {
      {(shared / "Writable.so").string(), 0755, false},
      {(shared / "InOpenFolder.so").string(), 01777, false},
      {(shared / "Planted.so").string(), 0755, true},  // someone else's file
  };
  for (const auto& [name, folderMode, needsRoot] : cases) {
    SCOPED_TRACE(name);
    // Only root can give a file another owner, so without root that case is skipped.
    if (needsRoot && geteuid() != 0) continue;
    if (needsRoot) {
      ASSERT_EQ(chown((shared / "Planted.so").c_str(), 65534, 65534), 0);
    }
    // The folder mode is applied before each case, so the 01777 case checks the folder rather than
    // the file.
    chmod(shared.c_str(), folderMode);
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(lastError(), kErrorAccessDenied);
  }
  EXPECT_FALSE(isLoaded(shared / "Planted.so"));
  chmod(shared.c_str(), 0755);
  // With the folder back at 0755, the same InOpenFolder.so loads. This shows the earlier refusal
  // came only from the folder's mode.
  ModuleHandle safe = LoadLibrary((shared / "InOpenFolder.so").string());
  EXPECT_NE(safe, nullptr);
  FreeLibrary(safe);
}

TEST_F(LibraryTest, AttachHookReturningZeroFailsAndUnloads) {
  EXPECT_EQ(LoadLibrary("OrinFixtureRefuse.dll"), nullptr);
  // A zero from the attach hook gives kErrorDllInitFailed, and the library is unmapped again.
  EXPECT_EQ(lastError(), kErrorDllInitFailed);
  EXPECT_FALSE(isLoaded(kRefusing));
}

TEST_F(LibraryTest, FailuresSetTheLastError) {
  EXPECT_EQ(LoadLibrary("Missing.dll"), nullptr);
  EXPECT_EQ(lastError(), kErrorModNotFound);

  const std::string broken = home().file("Broken.so");
  orin::test::writeFile(broken, "not a shared object");
  EXPECT_EQ(LoadLibrary(broken), nullptr);
  // A file that exists but is not a shared object gives kErrorBadExeFormat rather than
  // kErrorModNotFound.
  EXPECT_EQ(lastError(), kErrorBadExeFormat);

  ModuleHandle module = LoadLibrary(kFixture.string());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_EQ(lastError(), kErrorProcNotFound);
  // Only the module's own exports, not those of the libraries it uses.
  EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));

  // A null handle yields no symbol, and freeing it fails with kErrorInvalidHandle.
  EXPECT_EQ(GetProcAddress(nullptr, "FixtureAnswer"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(lastError(), kErrorInvalidHandle);
}

TEST_F(LibraryTest, StaleAndForeignHandlesAreRefusedWithoutCrashing) {
  ModuleHandle module = LoadLibrary("OrinFixture.dll");
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  int notAModule = 0;
  // A handle already freed and a pointer to a plain int must both be refused with
  // kErrorInvalidHandle, for both lookup and free.
  for (ModuleHandle handle : {module, static_cast<ModuleHandle>(&notAModule)}) {
    EXPECT_EQ(GetProcAddress(handle, "FixtureAnswer"), nullptr);
    EXPECT_EQ(lastError(), kErrorInvalidHandle);
    EXPECT_FALSE(FreeLibrary(handle));
    EXPECT_EQ(lastError(), kErrorInvalidHandle);
  }
  EXPECT_FALSE(isLoaded(kFixture));
}

}  // namespace
