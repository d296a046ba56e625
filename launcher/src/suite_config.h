#pragma once
// The launcher's settings file config.ini, beside the launcher's program:
// [PROG_SETTING] (version, start with the desktop, the open tool group, the
// last phone model) and the ten tool switches of [MODE_SETTING] and of the
// nine model-group sections.
#include <array>
#include <optional>
#include <string>

namespace orin::launcher {

// The tool switches, in the order of the file's keys.
enum class ToolSwitch {
  Medley,
  Vibo,
  Filebay,
  Peoplebook,
  Textbay,
  Vaultkeep,
  Webhop,
  AllTools,
  AllMultimedia,
  Pictor,
};
inline constexpr size_t kSwitchCount = 10;

class CSuiteConfig {
 public:
  static constexpr const char* kProgSection = "PROG_SETTING";
  static constexpr const char* kModeSection = "MODE_SETTING";
  // The model groups, in the order they are searched.
  static constexpr std::array<const char*, 9> kModelGroups = {"QM115;QM116",
                                                              "QM113;QM114",
                                                              "QM111;QM112",
                                                              "QM109;QM110",
                                                              "QM108",
                                                              "QM107",
                                                              "QM103;QM104;QM105;QM106",
                                                              "QM102",
                                                              "QM101"};

  explicit CSuiteConfig(std::string iniPath);
  // config.ini in the folder of the running program.
  static std::string besideProgram();

  // [PROG_SETTING]: VERSION, STARTWINDOW, GROUPSAVE, MODEL.
  void readProgSettings();
  // The switches of [MODE_SETTING].
  void readModeSettings();
  // [PROG_SETTING], then the switches of the model's group; a model in no
  // group (or empty) leaves the switches as they are.
  void readForModel(const std::string& model);

  // The first group whose name contains the model (in upper case).
  static std::optional<std::string> groupOf(const std::string& model);

  bool isOn(ToolSwitch s) const { return m_nSwitches[static_cast<size_t>(s)] != 0; }
  // Switches on among WEBHOP, ALLTOOLS and ALLMULTIMEDIA.
  int visibleGroupCount() const;

  bool writeStartWindow(int value) const;
  bool writeGroupSave(int value) const;
  bool writeModel(const std::string& model) const;

  const std::string& path() const { return m_strIniPath; }

  int m_nStartWindow = 1;
  int m_nGroupSave = 1;
  std::string m_strModel;
  std::string m_strVersion;
  std::array<int, kSwitchCount> m_nSwitches{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

 private:
  void readSwitches(const char* section);

  std::string m_strIniPath;
};

}  // namespace orin::launcher
