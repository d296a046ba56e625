#pragma once
// Source files as evolution-data-server keeps them in
// ~/.config/evolution/sources: an account with a CalDAV calendar and task
// list, a local address book with a translated name, a disabled calendar and
// a memo list of the built-in "On This Computer".
#include <filesystem>
#include <string>

#include "test_home.h"

namespace orin::test {

inline void writeSourceFiles(const std::string& folder) {
  std::filesystem::create_directories(folder);
  writeFile(folder + "/1a2b3c-work-account.source",
            "[Data Source]\nDisplayName=alice@example.org\nEnabled=true\nParent=\n\n"
            "[Collection]\nBackendName=webdav\nCalendarEnabled=true\n");
  writeFile(folder + "/4d5e6f-work-calendar.source",
            "[Data Source]\nDisplayName=Team\\sdates\nEnabled=true\nParent=1a2b3c-work-account\n\n"
            "[Calendar]\nBackendName=caldav\nColor=#62a0ea\n\n[WebDAV "
            "Backend]\nResourcePath=/dav/team/\n");
  writeFile(folder + "/7a8b9c-work-tasks.source",
            "[Data Source]\nDisplayName=Team tasks\nEnabled=true\nParent=1a2b3c-work-account\n\n"
            "[Task List]\nBackendName=caldav\n");
  writeFile(folder + "/0f1e2d-family.source",
            "# made by Evolution\n[Data "
            "Source]\nDisplayName=Family\nDisplayName[de]=Familie\nEnabled=true\n"
            "Parent=local-stub\n\n[Address Book]\nBackendName=local\n");
  writeFile(
      folder + "/9e8d7c-old.source",
      "[Data Source]\nDisplayName=Old calendar\nEnabled=false\nParent=local-stub\n\n[Calendar]\n"
      "BackendName=local\n");
  writeFile(folder + "/5c4b3a-notes.source",
            "[Data Source]\nDisplayName=Notes\nEnabled=true\nParent=local-stub\n\n[Memo "
            "List]\nBackendName=local\n");
  writeFile(folder + "/README.txt", "not a source\n");
}

}  // namespace orin::test
