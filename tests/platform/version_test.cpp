/*
 * Checks GetVersionEx against values in the LocalMachine registry under kVersionKey. With no
 * values set it reports 6.1, build 7601 and the NT platform, and each DWORD value overrides only
 * its own field. A value of the wrong type, such as a BuildNumber written as a string, leaves that
 * field at its default. A nonzero Unreadable value makes the call fail with a last error set, and
 * setting it back to zero lets the call succeed again.
 */
#include "orin/platform/version.h"

#include <gtest/gtest.h>

#include "orin/platform/errors.h"
#include "orin/platform/registry.h"
#include "test_home.h"

using namespace orin::platform;

namespace {

class VersionTest : public orin::test::HomeTest {
 protected:
  static void set(const char* name, uint32_t value) {
    ASSERT_EQ(registry::writeDword(Hive::LocalMachine, kVersionKey, name, value), kErrorSuccess);
  }
};

TEST_F(VersionTest, WithoutTheKeyTheVersionIsNt61) {
  OsVersionInfo info{0, 0, 0, 0};
  ASSERT_TRUE(GetVersionEx(info));
  EXPECT_EQ(info.majorVersion, 6u);
  EXPECT_EQ(info.minorVersion, 1u);
  EXPECT_EQ(info.buildNumber, 7601u);
  EXPECT_EQ(info.platformId, kPlatformWin32Nt);
}

TEST_F(VersionTest, RegistryValuesOverrideEachField) {
  set("MajorVersion", 4);
  set("MinorVersion", 10);
  set("BuildNumber", 2222);
  set("PlatformId", kPlatformWin32Windows);
  OsVersionInfo info;
  ASSERT_TRUE(GetVersionEx(info));
  EXPECT_EQ(info.majorVersion, 4u);
  EXPECT_EQ(info.minorVersion, 10u);
  EXPECT_EQ(info.buildNumber, 2222u);
  EXPECT_EQ(info.platformId, kPlatformWin32Windows);
}

TEST_F(VersionTest, MissingOrMistypedValuesKeepTheirDefaults) {
  set("MinorVersion", 1);
  set("MajorVersion", 5);
  // BuildNumber is written as a string rather than a DWORD, so the build number is expected to
  // keep its default of 7601.
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "software\\orin platform\\windows version",
                                  "BuildNumber", "2600"),
            kErrorSuccess);
  OsVersionInfo info;
  ASSERT_TRUE(GetVersionEx(info));
  EXPECT_EQ(info.majorVersion, 5u);
  EXPECT_EQ(info.minorVersion, 1u);
  EXPECT_EQ(info.buildNumber, 7601u);
  EXPECT_EQ(info.platformId, kPlatformWin32Nt);
}

TEST_F(VersionTest, UnreadableMakesTheCallFail) {
  set("Unreadable", 1);
  OsVersionInfo info;
  EXPECT_FALSE(GetVersionEx(info));
  EXPECT_NE(lastError(), kErrorSuccess);
  set("Unreadable", 0);
  EXPECT_TRUE(GetVersionEx(info));
}

}  // namespace
