/*
 * Runs the orin-reg command-line tool as a separate process and checks the results through the
 * registry API in the same test home. orinReg starts the tool through /bin/sh so that standard
 * error lands in the captured output, and returns the exit code together with that text. The tests
 * cover add, query and delete with case-insensitive keys, names, types and options; REG_SZ and
 * REG_DWORD values; overwriting only with /f; error messages with exit code 1; usage text; and two
 * writers running at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "child_process.h"
#include "orin/platform/registry.h"
#include "test_home.h"

using namespace orin::platform;

namespace {

struct Outcome {
  int exitCode;
  std::string output;  // standard output and standard error together
};

Outcome orinReg(const std::vector<std::string>& args) {
  // The script runs $0, the tool path placed right after it, with the remaining arguments. exec
  // makes the exit code the tool's own, and 2>&1 merges standard error into standard output.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                   orin::test::program("orin-reg")};
  argv.insert(argv.end(), args.begin(), args.end());
  Outcome run;
  run.exitCode = orin::test::runProgram(argv, &run.output);
  return run;
}

class OrinRegTest : public orin::test::HomeTest {};

TEST_F(OrinRegTest, AddQueryAndDeleteValuesOfBothTypes) {
  const std::string key = "HKLM\\SOFTWARE\\Orin PC SUITE2";
  EXPECT_EQ(orinReg({"add", key, "/v", "BasePath", "/t", "REG_SZ", "/d", "/opt/orin"}).exitCode, 0);
  // Without /t the value is stored as REG_SZ, as the later query shows. Options are accepted in
  // upper case.
  EXPECT_EQ(
      orinReg({"ADD", key + "\\Common", "/V", "ProductDir", "/D", "/opt/orin/Common"}).exitCode, 0);
  // The data "0x1F" is read as hex (31), and 4294967295 is the largest 32-bit value.
  EXPECT_EQ(orinReg({"add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "0x1F"}).exitCode, 0);
  EXPECT_EQ(orinReg({"add", key, "/v", "Size", "/t", "reg_dword", "/d", "4294967295"}).exitCode, 0);
  // /ve sets the key's unnamed value, which query lists as (Default).
  EXPECT_EQ(orinReg({"add", key, "/ve", "/d", "suite"}).exitCode, 0);
  // The key written in different case matches the existing one, so Empty ends up under the same
  // key.
  EXPECT_EQ(orinReg({"add", "HKEY_LOCAL_MACHINE\\Software\\Orin PC Suite2\\Empty"}).exitCode, 0);

  // The API also matches keys and value names regardless of case.
  EXPECT_EQ(registry::readString(Hive::LocalMachine, "software\\orin pc suite2", "basepath"),
            "/opt/orin");
  EXPECT_EQ(registry::readDword(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "Count"), 31u);
  EXPECT_EQ(registry::readDword(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "Size"),
            0xFFFFFFFFu);

  Outcome query = orinReg({"query", key});
  EXPECT_EQ(query.exitCode, 0);
  // Query output is a blank line, then the key with the case first used to create it, then each
  // value indented with four spaces and columns separated by four spaces, DWORDs in lowercase hex.
  // A blank line follows, then the full subkey names, then a final blank line.
  EXPECT_EQ(query.output,
            "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Orin PC SUITE2\n"
            "    BasePath    REG_SZ    /opt/orin\n"
            "    Count    REG_DWORD    0x1f\n"
            "    Size    REG_DWORD    0xffffffff\n"
            "    (Default)    REG_SZ    suite\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orin PC SUITE2\\Common\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orin PC SUITE2\\Empty\n"
            "\n");

  Outcome one = orinReg({"query", "hklm\\software\\orin pc suite2\\common", "/v", "productdir"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_NE(one.output.find("    ProductDir    REG_SZ    /opt/orin/Common\n"), std::string::npos)
      << one.output;

  EXPECT_EQ(orinReg({"delete", key, "/v", "count", "/f"}).exitCode, 0);
  EXPECT_FALSE(registry::readDword(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2", "Count"));
  // Deleting a key removes its whole subtree, here leaving the hive root with no subkeys.
  EXPECT_EQ(orinReg({"delete", "HKLM\\SOFTWARE"}).exitCode, 0);
  EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, "SOFTWARE\\Orin PC SUITE2\\Common"));
  EXPECT_TRUE(registry::subkeys(Hive::LocalMachine, "").empty());
}

TEST_F(OrinRegTest, AnExistingValueIsOverwrittenOnlyWithF) {
  ASSERT_EQ(orinReg({"add", "HKCU\\Outcome", "/v", "Hubmate", "/d", "old"}).exitCode, 0);
  // "HUBMATE" matches the existing "Hubmate", so without /f the add is refused and the message
  // mentions /f.
  Outcome refused = orinReg({"add", "HKCU\\Outcome", "/v", "HUBMATE", "/d", "new"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("/f"), std::string::npos) << refused.output;
  EXPECT_EQ(registry::readString(Hive::CurrentUser, "Outcome", "Hubmate"), "old");
  EXPECT_EQ(orinReg({"add", "HKCU\\Outcome", "/v", "HUBMATE", "/d", "new", "/f"}).exitCode, 0);
  EXPECT_EQ(registry::readString(Hive::CurrentUser, "Outcome", "Hubmate"), "new");
}

TEST_F(OrinRegTest, ErrorsExitWithOneAndAMessage) {
  ASSERT_EQ(orinReg({"add", "HKLM\\Present", "/v", "x", "/d", "1"}).exitCode, 0);
  // Each case pairs arguments with text the message must contain. REG_DWORD data rejects trailing
  // letters, 4294967296 (2^32) and negatives.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"query", "HKLM\\Missing"}, "unable to find"},
      {{"query", "HKLM\\Present", "/v", "nope"}, "unable to find"},
      {{"delete", "HKLM\\Missing"}, "unable to find"},
      {{"delete", "HKLM\\Present", "/v", "nope"}, "unable to find"},
      {{"delete", "HKLM"}, "root"},
      {{"query", "HKXX\\Present"}, "HKLM, HKCU, HKCR or HKDD"},
      {{"frobnicate", "HKLM\\Present"}, "unknown operation"},
      {{"query"}, "KEY"},
      {{"add", "HKLM\\Present", "/v"}, "needs a parameter"},
      {{"add", "HKLM\\Present", "/v", "a", "/ve"}, "exclude"},
      {{"add", "HKLM\\Present", "/q"}, "unknown option"},
      {{"query", "HKLM\\Present", "stray"}, "unexpected"},
      {{"add", "HKLM\\Present", "/v", "y", "/t", "REG_BINARY", "/d", "01"}, "REG_BINARY"},
      {{"add", "HKLM\\Present", "/v", "y", "/t", "REG_DWORD", "/d", "12abc"}, "12abc"},
      {{"add", "HKLM\\Present", "/v", "y", "/t", "REG_DWORD", "/d", "4294967296"}, "4294967296"},
      {{"add", "HKLM\\Present", "/v", "y", "/t", "REG_DWORD", "/d", "-1"}, "-1"},
  };
  for (const auto& [args, message] : cases) {
    Outcome run = orinReg(args);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_NE(run.output.find("ERROR: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  }
  // None of the failed commands changed Present, which still holds only x.
  EXPECT_EQ(registry::values(Hive::LocalMachine, "Present").size(), 1u);
}

TEST_F(OrinRegTest, UsageWithQuestionMarkOrNoArguments) {
  Outcome help = orinReg({"/?"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("orin-reg query"), std::string::npos);
  // With no arguments the usage text is still printed, but the exit code is 1.
  Outcome none = orinReg({});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.output.find("orin-reg add"), std::string::npos);
}

TEST_F(OrinRegTest, TwoWritersAtOnceLoseNothing) {
  constexpr int kCount = 200;
  // Two threads each run 200 separate processes. All 400 values must survive, so no write may
  // discard another process's value.
  auto writer = [](const std::string& prefix, int* failures) {
    for (int i = 0; i < kCount; ++i) {
      Outcome run = orinReg({"add", "HKCU\\Software\\Load", "/v", prefix + std::to_string(i), "/t",
                             "REG_DWORD", "/d", std::to_string(i)});
      if (run.exitCode != 0) ++*failures;
    }
  };
  int failuresA = 0, failuresB = 0;
  std::thread a(writer, "A", &failuresA), b(writer, "B", &failuresB);
  a.join();
  b.join();
  EXPECT_EQ(failuresA + failuresB, 0);

  auto values = registry::values(Hive::CurrentUser, "Software\\Load");
  EXPECT_EQ(values.size(), 2u * kCount);
  for (const char* prefix : {"A", "B"})
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(
          registry::readDword(Hive::CurrentUser, "Software\\Load", prefix + std::to_string(i)),
          static_cast<uint32_t>(i))
          << prefix << i;
}

}  // namespace
