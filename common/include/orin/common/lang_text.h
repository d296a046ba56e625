#pragma once
// Language texts: every visible text of a program is looked up by its IDS_
// name in the program's language file, a profile file beside the program
// with one section per program.
#include <QString>
#include <string>
#include <string_view>

namespace orin::common {

class LangText {
 public:
  // filePath: the language file; section: the program's section.
  LangText(std::string filePath, std::string section);

  // Path of a language file that lives beside the running program.
  static std::string besideProgram(const std::string& fileName);

  bool fileExists() const;
  const std::string& filePath() const { return filePath_; }

  // The text stored under the name; empty when the name or file is missing.
  QString text(std::string_view name) const;

 private:
  std::string filePath_;
  std::string section_;
};

}  // namespace orin::common
