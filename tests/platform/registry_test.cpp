/*
 * Checks the registry layer, which stores each root as a REGEDIT4 text hive under registryDir(),
 * such as HKLM.reg, HKCR.reg or HKDD.reg. Key and value names match whatever their case and keep
 * the first spelling, lists follow creation order, and strings of any bytes survive escaping onto
 * one line. Nesting is capped at 512 levels, read-only hives refuse changes, and threads may write
 * and read together. A damaged hive reads as empty, is reported once and is set aside on the next
 * successful write. Values of the LocalMachine Run key are copied as autostart entries. The
 * fixture helpers read hive contents and find set-aside copies.
 */
#include "orin/platform/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "orin/platform/paths.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::readFile;
using orin::test::writeFile;

namespace {

class RegistryTest : public orin::test::HomeTest {
 protected:
  // Path of the LocalMachine hive file, which some tests overwrite or protect directly.
  static std::string hiveFile() { return (registryDir() / "HKLM.reg").string(); }

  static std::vector<std::string> valueNames(Hive hive, std::string_view path) {
    std::vector<std::string> names;
    for (const auto& value : registry::values(hive, path)) names.push_back(value.name);
    return names;
  }

  // rfind(prefix, 0) == 0 is a prefix test: it finds set-aside copies named HKLM.reg.damaged-
  // followed by any suffix.
  static std::vector<fs::path> damagedCopies() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(registryDir()))
      if (entry.path().filename().string().rfind("HKLM.reg.damaged-", 0) == 0)
        found.push_back(entry.path());
    return found;
  }
};

// Three spellings reach one key; the key keeps "SOFTWARE" and "Orin PC SUITE2" and the value keeps
// "BasePath" from their first writes, while the third write replaces the data with "/srv/orin".
TEST_F(RegistryTest, BothSpellingsOfAKeyReachTheSameKeyAndKeepTheFirstSpelling) {
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "BasePath",
                                  "/opt/orin"),
            kErrorSuccess);
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "Software\\Orin PC Suite2\\Common",
                                  "PRODUCTDIR", "/opt/orin/Common"),
            kErrorSuccess);
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "software\\orin pc suite2", "BASEPATH",
                                  "/srv/orin"),
            kErrorSuccess);

  EXPECT_EQ(registry::readString(Hive::LocalMachine, "Software\\Orin PC Suite2", "basepath"),
            "/srv/orin");
  EXPECT_EQ(
      registry::readString(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\COMMON", "ProductDir"),
      "/opt/orin/Common");
  // An empty path names the hive's root.
  EXPECT_EQ(registry::subkeys(Hive::LocalMachine, ""), std::vector<std::string>{"SOFTWARE"});
  EXPECT_EQ(registry::subkeys(Hive::LocalMachine, "SOFTWARE"),
            std::vector<std::string>{"Orin PC SUITE2"});
  EXPECT_EQ(valueNames(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2"),
            std::vector<std::string>{"BasePath"});
}

// The subkeys come back in creation order, not sorted. Writing "Z" replaces the value "z", because
// value names match whatever their case, and it keeps the first place in the list; the empty name
// is the default value and is listed as "".
TEST_F(RegistryTest, SubkeysAndValuesAreListedInCreationOrder) {
  for (const char* key : {"Zeta", "alpha", "Mid"})
    ASSERT_EQ(registry::createKey(Hive::CurrentUser, std::string("Order\\") + key), kErrorSuccess);
  ASSERT_EQ(registry::writeDword(Hive::CurrentUser, "Order", "z", 3), kErrorSuccess);
  ASSERT_EQ(registry::writeString(Hive::CurrentUser, "Order", "", "default"), kErrorSuccess);
  ASSERT_EQ(registry::writeString(Hive::CurrentUser, "Order", "a", "1"), kErrorSuccess);
  ASSERT_EQ(registry::writeDword(Hive::CurrentUser, "Order", "Z", 4), kErrorSuccess);

  EXPECT_EQ(registry::subkeys(Hive::CurrentUser, "Order"),
            (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
  EXPECT_EQ(valueNames(Hive::CurrentUser, "Order"), (std::vector<std::string>{"z", "", "a"}));
  EXPECT_EQ(registry::readDword(Hive::CurrentUser, "Order", "z"), 4u);
  EXPECT_EQ(registry::readString(Hive::CurrentUser, "Order", ""), "default");
  // A value of the other type reads as missing through the typed readers.
  EXPECT_EQ(registry::readString(Hive::CurrentUser, "Order", "z"), std::nullopt);
  // A string value read as a DWORD is missing too.
  EXPECT_EQ(registry::readDword(Hive::CurrentUser, "Order", "a"), std::nullopt);
}

// Deleting "a" removes A with B, C and D below it and leaves E. Deleting it again or deleting a
// missing value gives file not found, the root itself cannot be deleted, and deleting the last
// value leaves an empty key.
TEST_F(RegistryTest, DeletingAKeyRemovesEverythingBelowItAndNothingElse) {
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "A\\B\\C", "deep", "x"), kErrorSuccess);
  ASSERT_EQ(registry::writeDword(Hive::LocalMachine, "A\\D", "n", 1), kErrorSuccess);
  ASSERT_EQ(registry::writeDword(Hive::LocalMachine, "E", "kept", 7), kErrorSuccess);

  EXPECT_EQ(registry::deleteKey(Hive::LocalMachine, "a"), kErrorSuccess);
  EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, "A"));
  EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, "A\\B\\C"));
  EXPECT_EQ(registry::readDword(Hive::LocalMachine, "E", "kept"), 7u);
  EXPECT_EQ(registry::subkeys(Hive::LocalMachine, ""), std::vector<std::string>{"E"});

  EXPECT_EQ(registry::deleteKey(Hive::LocalMachine, "A"), kErrorFileNotFound);
  EXPECT_EQ(registry::deleteValue(Hive::LocalMachine, "E", "missing"), kErrorFileNotFound);
  EXPECT_NE(registry::deleteKey(Hive::LocalMachine, ""), kErrorSuccess);
  EXPECT_EQ(registry::deleteValue(Hive::LocalMachine, "E", "KEPT"), kErrorSuccess);
  EXPECT_TRUE(registry::keyExists(Hive::LocalMachine, "E"));
  EXPECT_TRUE(registry::values(Hive::LocalMachine, "E").empty());
}

// Quotes, backslashes, line breaks, control bytes, a zero byte, UTF-8, text shaped like a section
// header, the default name and an empty string must all read back unchanged, and 0xFFFFFFFF must
// keep every bit.
TEST_F(RegistryTest, AnyTextSurvivesTheHiveFileOnOneLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quotes \"and\" back\\slashes", "C:\\Program Files\\\"x\"\\"},
      {"lines", "first\nsecond\r\nthird\n"},
      {"controls", "tab\tbell\a\x1f\x7f"},
      {"zero byte", std::string("nul\0inside", 10)},
      {"utf8", "Müller – 東京 🎵"},
      {"brackets", "[HKEY_LOCAL_MACHINE\\Fake]\n\"x\"=\"y\""},
      {"", "default value"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases)
    ASSERT_EQ(registry::writeString(Hive::ClassesRoot, "Texts", name, text), kErrorSuccess);
  ASSERT_EQ(registry::writeDword(Hive::ClassesRoot, "Texts", "max", 0xFFFFFFFFu), kErrorSuccess);

  for (const auto& [name, text] : cases)
    EXPECT_EQ(registry::readString(Hive::ClassesRoot, "Texts", name), text) << name;
  EXPECT_EQ(registry::readDword(Hive::ClassesRoot, "Texts", "max"), 0xFFFFFFFFu);
  // A key name with brackets and blanks at both ends is kept exactly.
  ASSERT_EQ(registry::createKey(Hive::ClassesRoot, "Texts\\ odd] [name] "), kErrorSuccess);
  EXPECT_EQ(registry::subkeys(Hive::ClassesRoot, "Texts"),
            std::vector<std::string>{" odd] [name] "});
  EXPECT_EQ(registry::subkeys(Hive::ClassesRoot, ""), std::vector<std::string>{"Texts"});

  // The file starts with the REGEDIT4 header, line breaks are written as \n and \r\n escapes so
  // each value stays on one line, and a DWORD is stored as lower-case hex.
  std::string hive = readFile((registryDir() / "HKCR.reg").string());
  EXPECT_EQ(hive.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(hive.find("\"lines\"=\"first\\nsecond\\r\\nthird\\n\"\n"), std::string::npos);
  EXPECT_NE(hive.find("\"max\"=dword:ffffffff\n"), std::string::npos);
}

// Each root has its own file, so a key written under DynData is absent from LocalMachine.
TEST_F(RegistryTest, RootsAreSeparateHivesAndNamedBothWays) {
  ASSERT_EQ(registry::writeString(Hive::DynData, "Config Manager\\Enum\\C29A3E10", "HardWareKey",
                                  "USB\\VID_1234"),
            kErrorSuccess);
  EXPECT_TRUE(registry::keyExists(Hive::DynData, "Config Manager\\Enum\\c29a3e10"));
  EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, "Config Manager"));
  EXPECT_TRUE(fs::exists(registryDir() / "HKDD.reg"));

  // Short and long root names are accepted whatever their case; HKEY_USERS and the empty name give
  // no hive.
  const std::vector<std::pair<std::string, std::optional<Hive>>> names = {
      {"HKLM", Hive::LocalMachine}, {"hkey_local_machine", Hive::LocalMachine},
      {"HKCU", Hive::CurrentUser},  {"HKEY_CURRENT_USER", Hive::CurrentUser},
      {"hkcr", Hive::ClassesRoot},  {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
      {"HKDD", Hive::DynData},      {"HKEY_DYN_DATA", Hive::DynData},
      {"HKEY_USERS", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, hive] : names) EXPECT_EQ(hiveFromName(name), hive) << name;
  EXPECT_STREQ(hiveName(Hive::DynData), "HKEY_DYN_DATA");
}

// Refusal happens before anything is written, so the hive file is never created.
TEST_F(RegistryTest, KeyNamesWithControlCharactersAreRefused) {
  EXPECT_EQ(registry::createKey(Hive::LocalMachine, "Bad\nName"), kErrorInvalidParameter);
  EXPECT_EQ(registry::writeDword(Hive::LocalMachine, "Bad\x01Name", "v", 1),
            kErrorInvalidParameter);
  EXPECT_FALSE(fs::exists(hiveFile()));
}

// Only the owner-read bit is left on the hive, so the write and the delete return access denied,
// the file stays unchanged and reads still succeed.
TEST_F(RegistryTest, AReadOnlyHiveIsNotChanged) {
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, "Software\\Orin", "Name", "old"),
            kErrorSuccess);
  const std::string before = readFile(hiveFile());
  fs::permissions(hiveFile(), fs::perms::owner_read);
  EXPECT_EQ(registry::writeString(Hive::LocalMachine, "Software\\Orin", "Name", "new"),
            kErrorAccessDenied);
  EXPECT_EQ(registry::deleteKey(Hive::LocalMachine, "Software"), kErrorAccessDenied);
  EXPECT_EQ(readFile(hiveFile()), before);
  EXPECT_EQ(registry::readString(Hive::LocalMachine, "SOFTWARE\\ORIN", "name"), "old");
}

// nested(n) builds n "k\\" levels that end in a backslash; 512 levels are accepted and 513
// refused, so the trailing separator adds no level. A 100000-level path is refused for writing and
// reads as missing.
TEST_F(RegistryTest, KeysNestAtMost512DeepAndLongNamesAreKept) {
  auto nested = [](int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) path += "k\\";
    return path;
  };
  ASSERT_EQ(registry::writeString(Hive::CurrentUser, nested(512), "v", "deep"), kErrorSuccess);
  EXPECT_EQ(registry::readString(Hive::CurrentUser, nested(512), "v"), "deep");
  EXPECT_EQ(registry::writeString(Hive::CurrentUser, nested(100000), "v", "x"),
            kErrorInvalidParameter);
  EXPECT_EQ(registry::createKey(Hive::CurrentUser, nested(513)), kErrorInvalidParameter);
  EXPECT_FALSE(registry::keyExists(Hive::CurrentUser, nested(100000)));

  // A 70000-character name works as both key and value name, and deleting "k" takes the whole
  // 512-level chain with it.
  const std::string longName(70000, 'n');
  ASSERT_EQ(registry::writeString(Hive::CurrentUser, longName, longName, "long"), kErrorSuccess);
  EXPECT_EQ(registry::readString(Hive::CurrentUser, longName, longName), "long");
  EXPECT_EQ(registry::deleteKey(Hive::CurrentUser, "k"), kErrorSuccess);
  EXPECT_EQ(registry::subkeys(Hive::CurrentUser, ""), std::vector<std::string>{longName});
}

// Two threads write 40 values each under one key while a third keeps listing that key; all 80 must
// remain, so no write in the process may undo another's change.
TEST_F(RegistryTest, ThreadsOfOneProcessWritingAndReadingAtOnceLoseNothing) {
  constexpr int kCount = 40;
  auto writer = [](const std::string& prefix) {
    for (int i = 0; i < kCount; ++i)
      registry::writeDword(Hive::LocalMachine, "Threads", prefix + std::to_string(i), i);
  };
  std::atomic<bool> done{false};
  // The reader discards its results and only adds reads that run alongside the writes.
  std::thread reader([&] {
    while (!done) registry::values(Hive::LocalMachine, "Threads");
  });
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  done = true;
  reader.join();
  EXPECT_EQ(registry::values(Hive::LocalMachine, "Threads").size(), 2u * kCount);
}

struct DamagedHive {
  const char* label;
  std::string content;
};

// Each damaged file must read as an empty hive and be reported in a single log line that names the
// file and says "damaged". The next write keeps the old bytes in exactly one HKLM.reg.damaged-
// copy and starts a fresh hive that holds only the new key. The cases include an unclosed value, a
// section of another root, an unknown hex type, an unknown \q escape, a value ahead of any key and
// an empty file.
TEST_F(RegistryTest, ADamagedHiveReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
  const std::vector<DamagedHive> cases = {
      {"binary junk", std::string("\x7f"
                                  "ELF\x02\x01\x00\x00\xff\xfe junk",
                                  15)},
      {"no header", "[HKEY_LOCAL_MACHINE\\Old]\n\"v\"=\"1\"\n"},
      {"cut in a value", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Old]\n\"v\"=\"unfinish"},
      {"other root", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Old]\n"},
      {"unknown type", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Old]\n\"v\"=hex:01,02\n"},
      {"bad escape", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Old]\n\"v\"=\"a\\qb\"\n"},
      {"value before key", "REGEDIT4\n\"v\"=\"1\"\n[HKEY_LOCAL_MACHINE\\Old]\n"},
      {"empty file", ""},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.label);
    // Copies from the previous case are removed, so the count of one refers to this case alone.
    for (const auto& old : damagedCopies()) fs::remove(old);
    writeFile(hiveFile(), damaged.content);

    // debugLog() keeps growing, so only the text added by these two reads is checked; two reads
    // yield one line, so the damage is reported only once.
    const size_t seen = debugLog().size();
    EXPECT_TRUE(registry::subkeys(Hive::LocalMachine, "").empty());
    EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, "Old"));
    const std::string messages = debugLog().substr(seen);
    EXPECT_NE(messages.find(hiveFile()), std::string::npos) << messages;
    EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;
    EXPECT_EQ(messages.find('\n'), messages.size() - 1) << "one message: " << messages;

    EXPECT_EQ(registry::writeDword(Hive::LocalMachine, "New", "v", 2), kErrorSuccess);
    auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0].string()), damaged.content);
    EXPECT_EQ(registry::subkeys(Hive::LocalMachine, ""), std::vector<std::string>{"New"});
    EXPECT_EQ(registry::readDword(Hive::LocalMachine, "New", "v"), 2u);
  }
}

// A change that fails, here deleting a key that is not there, writes nothing, so the damaged file
// stays in place and no copy is set aside.
TEST_F(RegistryTest, AFailedChangeLeavesADamagedHiveInPlace) {
  writeFile(hiveFile(), "not a hive");
  EXPECT_EQ(registry::deleteKey(Hive::LocalMachine, "Nothing"), kErrorFileNotFound);
  EXPECT_EQ(readFile(hiveFile()), "not a hive");
  EXPECT_TRUE(damagedCopies().empty());
}

// The reader accepts a UTF-8 byte-order mark, CRLF lines, comment lines, doubled backslashes in
// value names, upper-case hex with trailing blanks (1F is 31) and "@" as the default value name; a
// second section for the same key in other letter case merges into the first.
TEST_F(RegistryTest, AHandWrittenHiveIsRead) {
  writeFile(hiveFile(),
            "\xEF\xBB\xBFREGEDIT4\r\n\r\n; written by hand\r\n"
            "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
            "\"\\\\Device\\\\Serial0\"=\"COM1\"\r\n"
            "\"Count\"=dword:1F  \r\n\r\n"
            "[hkey_local_machine\\hardware\\devicemap\\serialcomm]\r\n"
            "@=\"second section of the same key\"\r\n");
  EXPECT_EQ(registry::readString(Hive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM",
                                 "\\Device\\Serial0"),
            "COM1");
  EXPECT_EQ(registry::readDword(Hive::LocalMachine, "Hardware\\DeviceMap\\SerialComm", "count"),
            31u);
  EXPECT_EQ(registry::readString(Hive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", ""),
            "second section of the same key");
}

}  // namespace

// The Run key's values are mirrored as XDG autostart entries.
TEST_F(RegistryTest, RunValuesAreMirroredAsAutostartEntries) {
  // A string under the LocalMachine Run key creates orin-run-<name>.desktop in autostartDir(). In
  // Exec the backslash in the quoted program path becomes a slash and the argument is quoted on
  // its own, and Path is the program's folder.
  const std::string runKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, runKey, "Hubmate",
                                  "\"/opt/orin suite\\Hubmate_Setup.exe\" /tray"),
            kErrorSuccess);
  const auto entry = orin::platform::autostartDir() / "orin-run-Hubmate.desktop";
  const std::string text = orin::test::readFile(entry.string());
  EXPECT_NE(text.find("Exec=\"/opt/orin suite/Hubmate_Setup.exe\" \"/tray\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Path=/opt/orin suite\n"), std::string::npos) << text;

  // A value of another key is no autostart entry; deleting the value removes it.
  ASSERT_EQ(registry::writeString(Hive::LocalMachine, runKey + "Once", "Hubmate", "x"),
            kErrorSuccess);
  // The Run path is given in lower case here, yet the value is found and its entry removed; the
  // empty autostart folder also shows that the RunOnce value made no entry.
  ASSERT_EQ(registry::deleteValue(Hive::LocalMachine,
                                  "software\\microsoft\\windows\\currentversion\\run", "Hubmate"),
            kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(std::filesystem::is_empty(orin::platform::autostartDir()));
}
