#pragma once
// The sync configuration in the test's own home: the application-data
// folder in the registry points into it, and the language file is the one
// the program ships.
#include <string>

#include "orin/platform/registry.h"
#include "sync_lang.h"
#include "sync_settings.h"
#include "test_home.h"

namespace orin::test {

inline constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class SyncoraTest : public HomeTest {
 protected:
  SyncoraTest() : lang_(binDir() + "/Sync_lang.opt") {
    platform::registry::writeString(platform::Hive::CurrentUser, kShellFolders, "AppData",
                                    appData());
  }

  std::string appData() const { return home().file("AppData"); }
  std::string mirrorsync() const {
    return appData() + "/Orin Electronics/UMTS/Orin PC Suite 2/Orin Mirrorsync";
  }
  std::string configFile(const std::string& imei) const {
    return mirrorsync() + (imei.empty() ? "" : "/" + imei) + "/SyncConfig.ini";
  }

  syncora::SyncLang lang_;
};

}  // namespace orin::test
