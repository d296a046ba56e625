#include "run_key_autostart.h"

#include <cctype>

#include "native_path.h"
#include "orin/platform/ascii_case.h"
#include "orin/platform/atomic_file.h"
#include "orin/platform/paths.h"
#include "orin/platform/process.h"

namespace fs = std::filesystem;

namespace orin::platform::detail {

namespace {

constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// One argument of an Exec line: quoted, with the characters that the
// desktop-entry format reserves inside quotes escaped, '%' doubled.
std::string execArgument(const std::string& word) {
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// A desktop-entry string value: backslashes and line breaks escaped.
std::string entryString(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Value names may hold any text; the file name keeps letters, digits, '-'
// and '_' of it.
std::string fileStem(std::string_view valueName) {
  std::string stem = "orin-run-";
  for (char c : valueName)
    stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return stem;
}

}  // namespace

bool isRunKey(Hive hive, std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return (hive == Hive::LocalMachine || hive == Hive::CurrentUser) &&
         equalsIgnoringAsciiCase(path, kRunKey);
}

fs::path autostartEntryPath(std::string_view valueName) {
  return autostartDir() / (fileStem(valueName) + ".desktop");
}

std::string autostartEntry(std::string_view valueName, std::string_view command) {
  std::vector<std::string> words = splitCommandLine(std::string(command));
  std::string exec;
  std::string folder;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = i == 0 ? nativeSeparators(words[i]) : words[i];
    if (i == 0) folder = fs::path(word).parent_path().string();
    if (i > 0) exec += ' ';
    exec += execArgument(word);
  }
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      entryString(valueName) +
      "\n"
      "Exec=" +
      entryString(exec) + "\n";
  if (!folder.empty()) entry += "Path=" + entryString(folder) + "\n";
  entry += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return entry;
}

void mirrorRunValue(std::string_view valueName, const std::optional<std::string>& valueText) {
  const fs::path file = autostartEntryPath(valueName);
  if (!valueText) {
    std::error_code ignored;
    fs::remove(file, ignored);
    return;
  }
  // A failed mirror leaves the registry value as written; the next write
  // tries again.
  writeFileAtomically(file, autostartEntry(valueName, *valueText), 0644);
}

}  // namespace orin::platform::detail
