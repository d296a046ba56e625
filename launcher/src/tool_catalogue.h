#pragma once
// The suite's tools as the launcher knows them: where the registry records
// each program, how a process-name value splits into file and parameters,
// and whether a tool runs (its process, or the named mutex of the window
// the Mobiledesk program shows).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "orin/platform/process.h"

namespace orin::launcher {

enum ToolNumber {
  kNoTool = 0,
  kVaultkeep = 1,
  kPeoplebook = 2,
  kFilebay = 3,
  kTextbay = 4,
  kMedley = 5,
  kVibo = 6,
  kWebhop = 7,
  kLinkstep = 8,
  kSyncwell = 9,
  kSyncora = 10,
  kPictor = 11,  // started without any running check
};

// Commands of the tools (tray menu, menu bar, sync panel, connect button).
enum ToolCommand {
  kCmdSyncNow = 1101,
  kCmdSyncora = 1102,
  kCmdMedley = 1103,
  kCmdVibo = 1104,
  kCmdFilebay = 1105,
  kCmdPeoplebook = 1106,
  kCmdTextbay = 1107,
  kCmdVaultkeep = 1108,
  kCmdPictor = 1109,
  kCmdWebhop = 1110,
  kCmdConnect = 1004,
};

struct ToolEntry {
  int number;
  const char* folderKey;      // below "SOFTWARE\Orin PC Suite2"
  const char* procNameValue;  // the value naming its program
  int command;
  const char* nameId;     // string name shown in messages and menus
  const char* mutexName;  // the Mobiledesk tools: the mutex of their window
};

const ToolEntry* toolByNumber(int number);
const ToolEntry* toolByCommand(int command);

// The Mobiledesk program that shows Textbay, Peoplebook and Filebay.
inline constexpr const char* kMobiledeskKey = "Mobiledesk";
inline constexpr const char* kMobiledeskProgram = "OrinMobiledesk.exe";

// A process-name value split at its first '-': the file is what comes before
// the character in front of the '-', the parameters are the '-' and the rest.
struct ProgramCommand {
  std::string file;
  std::string parameters;
};
ProgramCommand splitProcessName(const std::string& value);

// The program of a tool from the registry: ProductDir, a separator and the
// file part of its process-name value. nullopt when the key or a value is
// missing.
struct ToolProgram {
  std::string productDir;
  std::string procName;    // the whole process-name value
  ProgramCommand command;  // file (with ProductDir) and parameters
};
std::optional<ToolProgram> toolProgram(const ToolEntry& tool);

// The processes of the machine at one moment, so that one check of several
// tools reads the process list once.
class ProcessSnapshot {
 public:
  ProcessSnapshot();
  // A process other than this one whose executable path begins with the
  // path (case-sensitive). *pid receives the first found.
  bool runs(const std::string& path, pid_t* pid = nullptr) const;

 private:
  std::vector<platform::ProcessInfo> processes_;
};

// IsProcessRunning on a fresh snapshot.
bool IsProcessRunning(const std::string& path, pid_t* pid = nullptr);

struct RunningTool {
  int number = kNoTool;
  pid_t pid = 0;  // the process found (0 for a tool known by its mutex only)
};

// The first tool of the running-check order that runs: Vaultkeep, Linkstep,
// Vibo (only when includeVibo), Syncwell, Syncora, the Mobiledesk tools by
// their mutexes, Webhop.
RunningTool findOtherToolRunning(bool includeVibo);

// Which tool runs, in the order of the start-up query: Vaultkeep, the
// Mobiledesk mutexes (Filebay, Peoplebook, Textbay), Vibo, Medley, Webhop,
// Syncwell, Syncora, Linkstep; kNoTool when none.
int whichToolRuns();

// Whether a process other than this one runs from the suite's base folder.
bool suiteProcessRunning();

}  // namespace orin::launcher
