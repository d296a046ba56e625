/*
 * Checks parseOptions on phone command lines: the defaults with no arguments, several --fault
 * values combined into one Faults, and a set of malformed lists that must each be refused with a
 * non-empty error text. The parse helper drops the error and help outputs and returns only the
 * optional result.
 */
#include <gtest/gtest.h>

#include "options.h"

namespace orin::phone {
namespace {

std::optional<PhoneOptions> parse(std::vector<std::string> args) {
  std::string error;
  bool help = false;
  return parseOptions(args, error, help);
}

TEST(PhoneOptions, DefaultsToAPlainPhone) {
  auto options = parse({});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->model, "TAVO M100");
  EXPECT_EQ(options->imei.size(), 15u);
  EXPECT_FALSE(options->faults.silent || options->faults.busy || options->faults.cmeError);
}

// Each --fault sets its own field without resetting another. "halt:put:3" and "vanish:get:1" give
// operations 0x02 and 0x03, while a bare "halt:4" goes to haltAtCommand.
TEST(PhoneOptions, FaultsCombine) {
  auto options = parse({"--model", "TAVO QM201", "--fault", "cme:23", "--fault", "slow:250",
                        "--fault", "vanish:2", "--fault", "busy", "--fault", "halt:put:3",
                        "--fault", "vanish:get:1", "--fault", "halt:4"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->model, "TAVO QM201");
  EXPECT_EQ(options->faults.cmeError, 23);
  EXPECT_EQ(options->faults.slow, std::chrono::milliseconds(250));
  EXPECT_EQ(options->faults.vanishAfter, 2);
  EXPECT_TRUE(options->faults.busy);
  ASSERT_TRUE(options->faults.haltAt);
  EXPECT_EQ(options->faults.haltAt->operation, 0x02);
  EXPECT_EQ(options->faults.haltAt->number, 3);
  ASSERT_TRUE(options->faults.vanishAt);
  EXPECT_EQ(options->faults.vanishAt->operation, 0x03);
  EXPECT_EQ(options->faults.haltAtCommand, 4);
}

// The lists cover a missing or negative value, a value on a fault without one, an unknown fault,
// option or operation, a value that is not a number, and a zero count. The last argument is
// printed when a case fails.
TEST(PhoneOptions, MistakesAreRefusedWithAReason) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--fault", "cme"},
                                        {"--fault", "slow:-5"},
                                        {"--fault", "busy:1"},
                                        {"--fault", "melt"},
                                        {"--imei"},
                                        {"--colour", "red"},
                                        {"--fault", "vanish:x"},
                                        {"--fault", "halt:put:0"},
                                        {"--fault", "halt:0"},
                                        {"--fault", "halt:peek:1"},
                                        {"--fault", "mute:get:1"}}) {
    std::string error;
    bool help = false;
    EXPECT_FALSE(parseOptions(args, error, help)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orin::phone
