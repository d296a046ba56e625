// orin-reg: looks at and changes the suite's registry store from a shell, in
// the manner of the Windows "reg" tool:
//   orin-reg query  KEY [/v NAME | /ve] [/s]
//   orin-reg add    KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]
//   orin-reg delete KEY [/v NAME | /ve] [/f]
// Exit status 0 on success, 1 with a message on stderr otherwise.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "orin/platform/registry.h"

using namespace orin::platform;

namespace {

constexpr const char* kUsage =
    "orin-reg: the Orin PC Suite registry store\n"
    "\n"
    "  orin-reg query  KEY [/v NAME | /ve] [/s]\n"
    "  orin-reg add    KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]\n"
    "  orin-reg delete KEY [/v NAME | /ve] [/f]\n"
    "\n"
    "  KEY   ROOT\\SUBKEY, ROOT one of HKLM, HKCU, HKCR, HKDD or\n"
    "        HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_DYN_DATA\n"
    "  /v    the value NAME          /ve  the key's default value\n"
    "  /t    the value type (REG_SZ when not given)\n"
    "  /d    the data: text, or for REG_DWORD a decimal or 0x hexadecimal number\n"
    "  /f    add: overwrite an existing value; delete: accepted, never asks\n"
    "  /s    query: the key and all keys below it\n"
    "\n"
    "  add KEY alone creates the key; delete KEY without /v deletes the key\n"
    "  with everything below it.\n";

constexpr const char* kNotFound =
    "The system was unable to find the specified registry key or value.";

// valueName left unset means the command works on the key itself, while an empty string selects
// the default value.
struct Command {
  std::string operation;
  Hive hive = Hive::LocalMachine;
  std::string rootName;
  std::string path;
  std::optional<std::string> valueName;  // "" for /ve
  std::optional<std::string> type;
  std::optional<std::string> data;
  bool force = false;
  bool recurse = false;
};

int fail(const std::string& message) {
  fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

int syntaxError(const std::string& detail) {
  return fail("Invalid syntax: " + detail + ".\nType \"orin-reg /?\" for usage.");
}

// Case-insensitive, so QUERY, /V or -VE are accepted.
bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Its only caller ensures arg has at least two characters; both / and - prefixes work, so -VE
// matches ve.
bool isOption(const std::string& arg, const char* name) {
  return (arg[0] == '/' || arg[0] == '-') && sameText(arg.substr(1), name);
}

// "HKLM\SOFTWARE\X" -> hive and "SOFTWARE\X".
bool splitKey(const std::string& key, Command& command) {
  // The root is everything before the first backslash: "HKCU\Software\X" gives root HKCU and path
  // Software\X, and a bare "HKCU" gives an empty path.
  size_t slash = key.find('\\');
  command.rootName = key.substr(0, slash);
  auto hive = hiveFromName(command.rootName);
  if (!hive) return false;
  command.hive = *hive;
  command.path = slash == std::string::npos ? "" : key.substr(slash + 1);
  return true;
}

// Parses the arguments after the operation; an error message when they are
// not a valid command.
std::optional<std::string> parseArguments(const std::vector<std::string>& args, Command& command) {
  // An argument that starts with / in first place counts as a missing key, not as an option.
  if (args.empty() || args[0].empty() || args[0][0] == '/')
    return "a KEY is needed after " + command.operation;
  if (!splitKey(args[0], command))
    return "\"" + args[0] + "\" does not start with HKLM, HKCU, HKCR or HKDD";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it is, so in /d /x the data is "/x"; an option given a
    // second time is rejected before it can overwrite the first value.
    auto takeParameter = [&](std::optional<std::string>& into) -> std::optional<std::string> {
      if (into) return arg + " is given twice";
      if (i + 1 >= args.size()) return arg + " needs a parameter";
      into = args[++i];
      return std::nullopt;
    };
    std::optional<std::string> error;
    // An option valid only for another operation, such as /s with add, falls through to the
    // unknown-option error. /ve after /v is caught by its own branch, /v after /ve by
    // takeParameter as given twice, and /ve twice is accepted.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
      error = "unexpected \"" + arg + "\"";
    else if (isOption(arg, "v"))
      error = takeParameter(command.valueName);
    else if (isOption(arg, "ve") && command.valueName)
      error = "/v and /ve exclude each other";
    else if (isOption(arg, "ve"))
      command.valueName = "";
    else if (isOption(arg, "t") && command.operation == "add")
      error = takeParameter(command.type);
    else if (isOption(arg, "d") && command.operation == "add")
      error = takeParameter(command.data);
    else if (isOption(arg, "f") && command.operation != "query")
      command.force = true;
    else if (isOption(arg, "s") && command.operation == "query")
      command.recurse = true;
    else
      error = "unknown option " + arg;
    if (error) return error;
  }
  return std::nullopt;
}

// Prints the hive through hiveName rather than the root as typed, so HKCU and HKEY_CURRENT_USER
// input give the same heading.
std::string keyTitle(const Command& command, const std::string& path) {
  return std::string(hiveName(command.hive)) + (path.empty() ? "" : "\\" + path);
}

std::string joinPath(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "\\" + name;
}

void printValue(const RegValue& value) {
  const char* name = value.name.empty() ? "(Default)" : value.name.c_str();
  // Any type other than Dword is printed as REG_SZ with its text; dwords print in lowercase
  // hexadecimal, so 255 shows as 0xff.
  if (value.type == ValueType::Dword)
    printf("    %s    REG_DWORD    0x%x\n", name, value.dword);
  else
    printf("    %s    REG_SZ    %s\n", name, value.text.c_str());
}

void printKey(const Command& command, const std::string& path) {
  printf("\n%s\n", keyTitle(command, path).c_str());
  for (const auto& value : registry::values(command.hive, path)) printValue(value);
  auto subkeys = registry::subkeys(command.hive, path);
  // With /s each subkey is printed in full, depth first, instead of being listed by name.
  if (command.recurse) {
    for (const auto& sub : subkeys) printKey(command, joinPath(path, sub));
    return;
  }
  if (!subkeys.empty()) printf("\n");
  for (const auto& sub : subkeys) printf("%s\n", keyTitle(command, joinPath(path, sub)).c_str());
}

int query(const Command& command) {
  // A missing key and a missing value give the same message.
  if (!registry::keyExists(command.hive, command.path)) return fail(kNotFound);
  if (command.valueName) {
    RegValue value;
    if (registry::readValue(command.hive, command.path, *command.valueName, value) != kErrorSuccess)
      return fail(kNotFound);
    printf("\n%s\n", keyTitle(command, command.path).c_str());
    printValue(value);
    printf("\n");
    return 0;
  }
  printKey(command, command.path);
  printf("\n");
  return 0;
}

// Decimal, or hexadecimal after 0x; the whole text must be a number that
// fits in 32 bits.
std::optional<uint32_t> parseDword(const std::string& text) {
  if (text.empty()) return 0;
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  // The first-digit check refuses input that strtoull would take, such as " 5" or "-1". "0x" alone
  // is not treated as hex and fails on the x; "0x1F" gives 31, and "4294967296" fails the 32-bit
  // limit.
  if (!isxdigit(static_cast<unsigned char>(*digits))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long long number = strtoull(digits, &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || number > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(number);
}

int reportWrite(ErrorCode err) {
  // Success prints its confirmation on stdout; any other error is reported with its numeric code.
  if (err == kErrorSuccess) {
    printf("The operation completed successfully.\n");
    return 0;
  }
  if (err == kErrorInvalidParameter) return fail("The key name holds a control character.");
  return fail("The registry store could not be written (error " + std::to_string(err) + ").");
}

int add(Command command) {
  // /t or /d without /v or /ve writes the default value; with none of the three, only the key is
  // created.
  if (!command.valueName && (command.type || command.data)) command.valueName = "";
  if (!command.valueName) return reportWrite(registry::createKey(command.hive, command.path));

  std::string type = command.type.value_or("REG_SZ");
  std::optional<uint32_t> dword;
  if (sameText(type, "REG_DWORD")) {
    dword = parseDword(command.data.value_or(""));
    // parseDword fails only when /d was given, because a missing /d parses as 0, so data is
    // present here.
    if (!dword) return fail("\"" + *command.data + "\" is not a REG_DWORD number.");
  } else if (!sameText(type, "REG_SZ")) {
    return fail("The type " + type + " is not supported; use REG_SZ or REG_DWORD.");
  }
  RegValue existing;
  // Without /f, a value that readValue finds blocks the write; /f skips the check and replaces it.
  if (!command.force && registry::readValue(command.hive, command.path, *command.valueName,
                                            existing) == kErrorSuccess)
    return fail("The value exists already; add /f to overwrite it.");
  if (dword)
    return reportWrite(
        registry::writeDword(command.hive, command.path, *command.valueName, *dword));
  return reportWrite(registry::writeString(command.hive, command.path, *command.valueName,
                                           command.data.value_or("")));
}

int remove(const Command& command) {
  ErrorCode err;
  if (command.valueName) {
    err = registry::deleteValue(command.hive, command.path, *command.valueName);
  } else {
    // An empty path, or one made only of backslashes as in HKLM\, names the root and is refused;
    // /f plays no part in delete.
    if (command.path.find_first_not_of('\\') == std::string::npos)
      return fail("A root key cannot be deleted.");
    err = registry::deleteKey(command.hive, command.path);
  }
  // kErrorFileNotFound from either delete becomes the not-found message; everything else goes
  // through reportWrite.
  if (err == kErrorFileNotFound) return fail(kNotFound);
  return reportWrite(err);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // No arguments prints usage to stderr and fails, while an explicit help request prints to stdout
  // and succeeds.
  if (args.empty()) {
    fputs(kUsage, stderr);
    return 1;
  }
  if (args[0] == "/?" || args[0] == "-?" || args[0] == "-h" || args[0] == "--help") {
    fputs(kUsage, stdout);
    return 0;
  }
  Command command;
  // The operation is matched without regard to case but stored as the lowercase literal, so later
  // checks can compare with ==.
  for (const char* operation : {"query", "add", "delete"})
    if (sameText(args[0], operation)) command.operation = operation;
  if (command.operation.empty()) return syntaxError("unknown operation \"" + args[0] + "\"");
  if (auto error = parseArguments({args.begin() + 1, args.end()}, command))
    return syntaxError(*error);
  if (command.operation == "query") return query(command);
  if (command.operation == "add") return add(command);
  // Only delete can remain here.
  return remove(command);
}
