/*
 * Checks the INI-file layer that copies the Windows profile calls, GetPrivateProfileString,
 * GetPrivateProfileInt and WritePrivateProfileString, together with the profile:: helpers that
 * read, list, write and delete. SetUp writes kConninfo to Conninfo.ini in the test home before
 * each test, and get wraps the buffer in guard bytes so that overruns and missing terminators show
 * up. The tests cover names that match whatever their case and surrounding blanks, quote
 * stripping, cutting to the buffer size, name lists that end in two zeros, edits that keep
 * comments, order, spelling and line endings, writes refused on read-only files or for text that
 * would break the file, and two processes writing one file at once.
 */
#include "orin/platform/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "orin/platform/errors.h"
#include "test_home.h"

namespace fs = std::filesystem;
using namespace orin::platform;
using orin::test::readFile;
using orin::test::writeFile;

namespace {

// The sample has a padded value, values in double and single quotes, an empty value, quoted
// blanks, an unbalanced quote, a number followed by letters, a negative number, a line without
// '=', comment lines and a lower-case section name.
const char* const kConninfo =
    "; connection of the phone\n"
    "[CONNINFO]\n"
    "CONN_TRANS = 21 \n"
    "CONN_PHONE=\"Orin X1\"\n"
    "CONN_PORT='COM7'\n"
    "EMPTY=\n"
    "SPACED=\"  padded  \"\n"
    "HALF=\"open\n"
    "NUMBER=  42abc\n"
    "NEGATIVE=-5\n"
    "WORD=abc\n"
    "QUOTEDNUM=\"7\"\n"
    "NOEQUALS\n"
    "\n"
    "[secuinfo]\n"
    "; start with the security page\n"
    "CONN_START=1\n";

class ProfileTest : public orin::test::HomeTest {
 protected:
  void SetUp() override { writeFile(file_, kConninfo); }

  // GetPrivateProfileString into a buffer of the given size; the text up to
  // the returned length (lists keep their inner zeros).
  std::pair<std::string, uint32_t> get(const char* section, const char* key,
                                       const char* defaultValue, uint32_t size) {
    // Four 'X' guard bytes sit past the size passed to the call, so any write beyond it changes
    // buffer[size].
    std::vector<char> buffer(size + 4, 'X');
    uint32_t n =
        GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, file_.c_str());
    EXPECT_EQ(buffer[size], 'X') << "wrote past the buffer";
    // The terminator is checked only when it falls inside the given size.
    if (n < size) {
      EXPECT_EQ(buffer[n], '\0') << "not terminated";
    }
    // The string takes n bytes rather than stopping at the first zero, so name lists compare
    // whole.
    return {std::string(buffer.data(), n), n};
  }

  const std::string file_ = home().file("Conninfo.ini");
};

struct StringCase {
  const char* section;
  const char* key;
  const char* defaultValue;
  uint32_t size;
  std::string expected;
  uint32_t result;
};

// Worked cuts: "Orin X1" with size 4 leaves room for 3 characters and the zero, "Ori" and 3; size
// 8 fits all 7; default "abcdef" with size 3 gives "ab"; size 1 holds only the zero. A key that is
// present but empty, even NOEQUALS, gives "" rather than the default; trailing blanks and the tab
// are cut from a default; a null default reads as empty.
TEST_F(ProfileTest, GetPrivateProfileStringReadsValuesDefaultsAndCutsToTheBuffer) {
  const std::vector<StringCase> cases = {
      {"CONNINFO", "CONN_TRANS", "", 260, "21", 2},
      {"conninfo", "conn_trans", "", 260, "21", 2},
      {"CONNINFO", "CONN_PHONE", "", 260, "Orin X1", 7},
      {"CONNINFO", "CONN_PORT", "", 260, "COM7", 4},
      {"CONNINFO", "SPACED", "", 260, "  padded  ", 10},
      {"CONNINFO", "HALF", "", 260, "\"open", 5},
      {"CONNINFO", "EMPTY", "default", 260, "", 0},
      {"CONNINFO", "NOEQUALS", "default", 260, "", 0},
      {"CONNINFO", "MISSING", "default  \t ", 260, "default", 7},
      {"NOSECTION", "CONN_TRANS", "x", 260, "x", 1},
      {"CONNINFO", "MISSING", nullptr, 260, "", 0},
      {"SECUINFO", "CONN_START", "", 260, "1", 1},
      {"CONNINFO", "CONN_PHONE", "", 4, "Ori", 3},
      {"CONNINFO", "CONN_PHONE", "", 8, "Orin X1", 7},
      {"CONNINFO", "MISSING", "abcdef", 3, "ab", 2},
      {"CONNINFO", "CONN_PHONE", "", 1, "", 0},
      {" CONNINFO ", "\tCONN_PORT  ", "", 260, "COM7", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
    auto [text, n] = get(c.section, c.key, c.defaultValue, c.size);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(n, c.result);
  }
}

// A null section lists the section names in their file spelling, and a null key lists the
// section's keys. With size 12 the 18-byte list is cut to "CONNINFO\0s" followed by two zeros,
// returning 10, which is size - 2; with size 15 the key list gives 13 bytes. A missing section
// lists nothing and ignores the default.
TEST_F(ProfileTest, NullSectionOrKeyListsNamesEndedByTwoZeros) {
  using namespace std::string_literals;
  const std::vector<StringCase> cases = {
      {nullptr, "ignored", "", 260, "CONNINFO\0secuinfo\0"s, 18},
      // Cut lists end in two zeros and answer size - 2.
      {nullptr, nullptr, "", 12, "CONNINFO\0s\0"s.substr(0, 10), 10},
      {"SECUINFO", nullptr, "", 260, "CONN_START\0"s, 11},
      {"CONNINFO", nullptr, "", 260,
       "CONN_TRANS\0CONN_PHONE\0CONN_PORT\0EMPTY\0SPACED\0HALF\0NUMBER\0NEGATIVE\0WORD\0"
       "QUOTEDNUM\0NOEQUALS\0"s,
       90},
      {"CONNINFO", nullptr, "", 15, "CONN_TRANS\0CO"s, 13},
      {"NOSECTION", nullptr, "default", 260, ""s, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + " size " + std::to_string(c.size));
    std::vector<char> buffer(c.size, 'X');
    uint32_t n = GetPrivateProfileString(c.section, c.key, c.defaultValue, buffer.data(), c.size,
                                         file_.c_str());
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(std::string(buffer.data(), n), c.expected);
    // A reader walking the names stops at the empty one inside the buffer.
    size_t pos = 0;
    // Each step skips one name by a strnlen bounded by the room left; the walk must reach an empty
    // name before the end, so a cut list still ends in a double zero.
    while (pos < c.size && buffer[pos] != '\0')
      pos += strnlen(buffer.data() + pos, c.size - pos) + 1;
    EXPECT_LT(pos, c.size);
  }
}

// The leading signed number is read after quotes are stripped; a value with no digits gives 0, and
// only a missing key or empty value gives the default. GetPrivateProfileInt returns a negative
// value as its uint32_t bits, and readInt returns the same number as signed; a missing file gives
// the default.
TEST_F(ProfileTest, GetPrivateProfileIntReadsTheLeadingNumber) {
  const std::vector<std::tuple<const char*, int32_t, uint32_t>> cases = {
      {"CONN_TRANS", 9, 21u},
      {"NUMBER", 9, 42u},
      {"NEGATIVE", 9, static_cast<uint32_t>(-5)},
      {"WORD", 9, 0u},
      {"QUOTEDNUM", 9, 7u},
      {"EMPTY", 9, 9u},
      {"MISSING", -3, static_cast<uint32_t>(-3)},
  };
  for (const auto& [key, defaultValue, expected] : cases) {
    EXPECT_EQ(GetPrivateProfileInt("conninfo", key, defaultValue, file_.c_str()), expected) << key;
    EXPECT_EQ(profile::readInt(file_, "CONNINFO", key, defaultValue),
              static_cast<int32_t>(expected))
        << key;
  }
  EXPECT_EQ(GetPrivateProfileInt("CONNINFO", "CONN_TRANS", 5, home().file("none.ini").c_str()), 5u);
}

// Blanks and tabs inside the quotes are skipped, '+' is accepted and reading stops at 'x'; a value
// of blanks only gives 0, not the default.
TEST_F(ProfileTest, GetPrivateProfileIntSkipsBlanksBeforeTheNumber) {
  writeFile(file_, "[N]\nQUOTED=\"  -12\"\nTABBED=' \t+8x'\nBLANKS=\"   \"\n");
  EXPECT_EQ(GetPrivateProfileInt("N", "QUOTED", 9, file_.c_str()), static_cast<uint32_t>(-12));
  EXPECT_EQ(GetPrivateProfileInt("N", "TABBED", 9, file_.c_str()), 8u);
  EXPECT_EQ(GetPrivateProfileInt("N", "BLANKS", 9, file_.c_str()), 0u);
  EXPECT_EQ(profile::readInt(file_, "N", "QUOTED", 9), -12);
}

// Padded names find the existing [Extra] and KEY, and a new section or key is stored with its
// blanks trimmed, so " NEW " and "NEW" reach one section. Deleting the only key leaves an empty
// [NEW] header, while deleting the section removes its header and its lines.
TEST_F(ProfileTest, NamesWithBlanksAroundThemReachTheSameSectionAndKey) {
  writeFile(file_, "[Extra]\nKEY=1\n");
  ASSERT_TRUE(WritePrivateProfileString(" Extra ", " KEY\t", "2", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString(" NEW ", " K ", "3", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("NEW", "K", "4", file_.c_str()));
  EXPECT_EQ(readFile(file_), "[Extra]\nKEY=2\n[NEW]\nK=4\n");
  EXPECT_EQ(profile::readString(file_, " extra", "key "), "2");
  ASSERT_TRUE(WritePrivateProfileString("  new", "k  ", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString(" extra ", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(readFile(file_), "[NEW]\n");
}

// An existing key is rewritten in place and keeps its file spelling, Conn_Trans; a new key goes
// after the section's last key, ahead of the blank line and comment that lead into the next
// section; a new section is added at the end of the file.
TEST_F(ProfileTest, WritesKeepCommentsOrderAndSpellingAndAddInPlace) {
  writeFile(file_,
            "; top comment\n"
            "[CONNINFO]\n"
            "Conn_Trans=11\n"
            "; about the port\n"
            "CONN_PORT = COM3\n"
            "\n"
            "; about security\n"
            "[SECUINFO]\n"
            "CONN_START=0\n");
  ASSERT_TRUE(WritePrivateProfileString("conninfo", "CONN_TRANS", "23", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("CONNINFO", "CONN_IMEI", "350000000000001", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Extra", "KEY", "v", file_.c_str()));
  EXPECT_EQ(readFile(file_),
            "; top comment\n"
            "[CONNINFO]\n"
            "Conn_Trans=23\n"
            "; about the port\n"
            "CONN_PORT = COM3\n"
            "CONN_IMEI=350000000000001\n"
            "\n"
            "; about security\n"
            "[SECUINFO]\n"
            "CONN_START=0\n"
            "[Extra]\n"
            "KEY=v\n");

  // Deleting a key or section drops only its own lines: "; about the port" and "; about security",
  // which stand before them, remain.
  ASSERT_TRUE(WritePrivateProfileString("CONNINFO", "conn_port", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("secuinfo", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(readFile(file_),
            "; top comment\n"
            "[CONNINFO]\n"
            "Conn_Trans=23\n"
            "; about the port\n"
            "CONN_IMEI=350000000000001\n"
            "\n"
            "; about security\n"
            "[Extra]\n"
            "KEY=v\n");
  // Sections and keys are listed in file order with their stored spelling.
  EXPECT_EQ(profile::sections(file_), (std::vector<std::string>{"CONNINFO", "Extra"}));
  EXPECT_EQ(profile::keys(file_, "CONNINFO"),
            (std::vector<std::string>{"Conn_Trans", "CONN_IMEI"}));
}

// New lines take the file's CRLF ending, and the "\r" is not part of the values read back.
TEST_F(ProfileTest, CrLfFilesStayCrLf) {
  writeFile(file_, "[A]\r\nx=1\r\n");
  ASSERT_TRUE(profile::writeString(file_, "A", "y", "2"));
  EXPECT_EQ(readFile(file_), "[A]\r\nx=1\r\ny=2\r\n");
  EXPECT_EQ(profile::readString(file_, "a", "X"), "1");
}

// Reading a missing file gives the default and no sections, and deleting from it succeeds without
// creating it; the first write creates it. In a missing folder the write fails with path not found
// and creates no folder.
TEST_F(ProfileTest, TheFileIsCreatedOnTheFirstWriteWhenItsFolderExists) {
  std::string fresh = home().file("fresh.ini");
  EXPECT_EQ(profile::readString(fresh, "S", "K", "dflt"), "dflt");
  EXPECT_TRUE(profile::sections(fresh).empty());
  // Deleting what is not there succeeds and creates nothing.
  EXPECT_TRUE(profile::deleteKey(fresh, "S", "K"));
  EXPECT_TRUE(profile::deleteSection(fresh, "S"));
  EXPECT_FALSE(fs::exists(fresh));

  ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", fresh.c_str()));
  EXPECT_EQ(readFile(fresh), "[S]\nK=v\n");

  std::string nowhere = home().file("missing-folder/x.ini");
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", nowhere.c_str()));
  EXPECT_EQ(lastError(), kErrorPathNotFound);
  EXPECT_FALSE(fs::exists(home().path() / "missing-folder"));
}

// With the write bits removed, a change and a deletion of an existing section both fail with
// access denied; deleting a section that is not there changes nothing and succeeds. The bytes on
// disk and the values read stay as before.
TEST_F(ProfileTest, AReadOnlyFileIsNotChanged) {
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WritePrivateProfileString("CONNINFO", "CONN_TRANS", "23", file_.c_str()));
  EXPECT_EQ(lastError(), kErrorAccessDenied);
  EXPECT_FALSE(WritePrivateProfileString("SECUINFO", nullptr, nullptr, file_.c_str()));
  // Nothing to delete is still no error.
  EXPECT_TRUE(WritePrivateProfileString("NOSECTION", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(readFile(file_), kConninfo);
  EXPECT_EQ(GetPrivateProfileInt("CONNINFO", "CONN_TRANS", 0, file_.c_str()), 21u);
}

// Each refused name or value would add a line break, '=', brackets, a leading ';', a blank key, or
// a section name holding ']' or CR; a null section with a key is refused too. The first value
// would add a second [CONNINFO] section. Every case fails with invalid parameter and leaves the
// file byte for byte as it was.
TEST_F(ProfileTest, WritesThatWouldBreakTheFileAreRefusedAndChangeNothing) {
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"CONNINFO", "CONN_TRANS", "21\n[CONNINFO]\nCONN_TRANS=23"},
      {"CONNINFO", "CONN\nTRANS", "1"},
      {"CONNINFO", "A=B", "1"},
      {"CONNINFO", "[X]", "1"},
      {"CONNINFO", ";x", "1"},
      {"CONNINFO", "  ", "1"},
      {"CON]INFO", "K", "1"},
      {"CONN\rINFO", "K", "1"},
      {nullptr, "K", "1"},
  };
  for (const auto& [section, key, value] : cases) {
    EXPECT_FALSE(WritePrivateProfileString(section, key, value, file_.c_str())) << (key ? key : "");
    EXPECT_EQ(lastError(), kErrorInvalidParameter);
  }
  // A null file name fails as well.
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", nullptr));
  EXPECT_EQ(readFile(file_), kConninfo);
}

// readString returns nullopt for a missing key unless a fallback is given, and "" for a key that
// is present but empty.
TEST_F(ProfileTest, ConveniencesReadLikeTheWindowsCalls) {
  EXPECT_EQ(profile::readString(file_, "conninfo", "conn_phone"), "Orin X1");
  EXPECT_EQ(profile::readString(file_, "CONNINFO", "EMPTY"), "");
  EXPECT_EQ(profile::readString(file_, "CONNINFO", "MISSING"), std::nullopt);
  EXPECT_EQ(profile::readString(file_, "CONNINFO", "MISSING", "fallback"), "fallback");
  EXPECT_EQ(profile::keys(file_, "SECUINFO"), std::vector<std::string>{"CONN_START"});
  EXPECT_TRUE(profile::keys(file_, "NOSECTION").empty());
}

// Each child process writes its own keys of one file, one call per key.
void writeKeysInChild(const std::string& file, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    std::string key = prefix + std::to_string(i);
    if (!WritePrivateProfileString("CONNINFO", key.c_str(), std::to_string(i * 3).c_str(),
                                   file.c_str()))
      _exit(1);
  }
  // _exit ends the forked child without running the exit handlers and stdio flushes it copied from
  // the parent; the status tells the parent whether every write succeeded.
  _exit(0);
}

// Two forked children write 200 keys each to the same file at the same time. Every one of the 400
// values must read back, alongside the 11 original CONNINFO keys, and SECUINFO must survive, so no
// write may overwrite another's change.
TEST_F(ProfileTest, TwoProcessesWritingDifferentKeysLoseNothing) {
  constexpr int kCount = 200;
  std::vector<pid_t> children;
  for (const char* prefix : {"FIRST_", "SECOND_"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child never returns from writeKeysInChild, so only the parent records pids.
    if (pid == 0) writeKeysInChild(file_, prefix, kCount);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* prefix : {"FIRST_", "SECOND_"})
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(profile::readInt(file_, "CONNINFO", prefix + std::to_string(i), -1), i * 3)
          << prefix << i;
  EXPECT_EQ(profile::keys(file_, "CONNINFO").size(), 11u + 2 * kCount);
  EXPECT_EQ(profile::readString(file_, "SECUINFO", "CONN_START"), "1");
}

}  // namespace
