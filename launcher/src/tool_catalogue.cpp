/*
 * Maps tool numbers and commands to registry locations and decides which suite tool is running. A
 * tool's program path is ProductDir plus the file part of its process-name value, matched by path
 * prefix against one ProcessSnapshot, so a check of several tools reads the process list once.
 * Filebay, Peoplebook and Textbay share the Mobiledesk program and are told apart only by their
 * window mutexes. findOtherToolRunning and whichToolRuns walk the tools in different orders, and
 * only the first requires the Mobiledesk program to run before it checks the mutexes.
 */
#include "tool_catalogue.h"

#include <unistd.h>

#include "hub_log.h"
#include "orin/common/registry_key.h"
#include "orin/platform/mutex.h"
#include "orin/platform/process.h"

namespace orin::launcher {

namespace {

// Only the three Mobiledesk rows carry a mutex name; mobiledeskToolByMutex dereferences the entry
// for exactly those numbers, so those rows must stay here with their names.
constexpr ToolEntry kTools[] = {
    {kVaultkeep, "Vaultkeep", "ProcName", kCmdVaultkeep, "IDS_VAULTKEEP", nullptr},
    {kPeoplebook, kMobiledeskKey, "ContactProcName", kCmdPeoplebook, "IDS_PEOPLEBOOK",
     "MUTEX_Contacts"},
    {kFilebay, kMobiledeskKey, "ContentsProcName", kCmdFilebay, "IDS_FILEBAY", "MUTEX_Contents"},
    {kTextbay, kMobiledeskKey, "MsgProcName", kCmdTextbay, "IDS_TEXTBAY", "MUTEX_Messages"},
    {kMedley, kMobiledeskKey, "PlayerProcName", kCmdMedley, "IDS_MEDLEY", nullptr},
    {kVibo, "Vibo", "ProcName", kCmdVibo, "IDS_VIBO", nullptr},
    {kWebhop, "Webhop", "ProcName", kCmdWebhop, "IDS_WEBHOP", nullptr},
    {kLinkstep, "Common", "LinkstepProcName", kCmdConnect, "IDS_WIZARD_NAME", nullptr},
    {kSyncwell, "Mirrorsync", "SyncProcName", kCmdSyncNow, "IDS_APP_SYNCWELL", nullptr},
    {kSyncora, "Mirrorsync", "ConfigProcName", kCmdSyncora, "IDS_SYNCORA", nullptr},
    {kPictor, "Pictor", "ProcName", kCmdPictor, "IDS_PICTOR", nullptr},
};

std::string suiteKey(const char* folderKey) {
  return std::string(common::kSuiteKey) + "\\" + folderKey;
}

// The tool runs when its program does.
bool programRuns(const ProcessSnapshot& processes, int number, pid_t* pid) {
  const ToolEntry* tool = toolByNumber(number);
  // Any missing link (unknown number, missing registry key or value) counts as not running.
  auto program = tool ? toolProgram(*tool) : std::nullopt;
  return program && processes.runs(program->command.file, pid);
}

// The first Mobiledesk tool whose window's mutex is held, in the order
// Filebay, Peoplebook, Textbay.
int mobiledeskToolByMutex() {
  for (int number : {kFilebay, kPeoplebook, kTextbay}) {
    if (platform::NamedMutex::exists(toolByNumber(number)->mutexName)) {
      HUB_LOG("------------------------------OpenMutex, Not Null");
      return number;
    }
  }
  return kNoTool;
}

}  // namespace

const ToolEntry* toolByNumber(int number) {
  for (const auto& tool : kTools)
    if (tool.number == number) return &tool;
  return nullptr;
}

const ToolEntry* toolByCommand(int command) {
  for (const auto& tool : kTools)
    if (tool.command == command) return &tool;
  return nullptr;
}

ProgramCommand splitProcessName(const std::string& value) {
  const size_t dash = value.find('-');
  if (dash == std::string::npos) return {value, {}};
  // The character before the '-' is dropped from the file: "tool.exe -min" has its '-' at index 9
  // and splits into "tool.exe" and "-min". A value starting with '-' gives an empty file.
  return {value.substr(0, dash == 0 ? 0 : dash - 1), value.substr(dash)};
}

std::optional<ToolProgram> toolProgram(const ToolEntry& tool) {
  common::RegistryKey key(platform::Hive::LocalMachine, suiteKey(tool.folderKey));
  auto productDir = key.readString("ProductDir");
  auto procName = key.readString(tool.procNameValue);
  if (!productDir || !procName) return std::nullopt;
  // Only the value is split: a '-' in the folder's name is part of the path.
  ProgramCommand command = splitProcessName(*procName);
  command.file = *productDir + "/" + command.file;
  return ToolProgram{*productDir, *procName, std::move(command)};
}

ProcessSnapshot::ProcessSnapshot() : processes_(platform::listProcesses()) {}

bool ProcessSnapshot::runs(const std::string& path, pid_t* pid) const {
  // An empty prefix would match every process, so it is refused first.
  if (path.empty()) return false;
  const pid_t self = getpid();
  for (const auto& process : processes_) {
    // The launcher's own process is skipped; the prefix test is rfind at position 0, so "/opt/a"
    // also matches "/opt/ab".
    if (process.pid == self || process.executable.rfind(path, 0) != 0) continue;
    if (pid) *pid = process.pid;
    return true;
  }
  return false;
}

bool IsProcessRunning(const std::string& path, pid_t* pid) {
  return ProcessSnapshot().runs(path, pid);
}

RunningTool findOtherToolRunning(bool includeVibo) {
  const ProcessSnapshot processes;
  RunningTool found;
  for (int number : {kVaultkeep, kLinkstep, kVibo, kSyncwell, kSyncora}) {
    if (number == kVibo && !includeVibo) continue;
    if (programRuns(processes, number, &found.pid)) {
      found.number = number;
      return found;
    }
  }
  common::RegistryKey mobiledesk(platform::Hive::LocalMachine, suiteKey(kMobiledeskKey));
  // The Mobiledesk program must run before its mutexes are consulted; when it runs, found.pid
  // already holds its process id.
  if (auto dir = mobiledesk.readString("ProductDir");
      dir && processes.runs(*dir + "/" + kMobiledeskProgram, &found.pid)) {
    if ((found.number = mobiledeskToolByMutex()) != kNoTool) return found;
  }
  // The reset drops the Mobiledesk pid when no mutex named a tool, before Webhop is tried.
  found = {};
  if (programRuns(processes, kWebhop, &found.pid)) found.number = kWebhop;
  return found;
}

int whichToolRuns() {
  const ProcessSnapshot processes;
  if (programRuns(processes, kVaultkeep, nullptr)) return kVaultkeep;
  // Unlike findOtherToolRunning, the mutexes are checked here without requiring the Mobiledesk
  // process.
  if (int number = mobiledeskToolByMutex(); number != kNoTool) return number;
  for (int number : {kVibo, kMedley, kWebhop, kSyncwell, kSyncora, kLinkstep})
    if (programRuns(processes, number, nullptr)) return number;
  return kNoTool;
}

bool suiteProcessRunning() {
  auto basePath =
      common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteKey).readString("BasePath");
  // A missing BasePath value counts as no process.
  return basePath && IsProcessRunning(*basePath);
}

}  // namespace orin::launcher
