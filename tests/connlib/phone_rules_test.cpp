/*
 * Table-driven checks of the phone rules: which port texts give which COM number, which model
 * strings are in the phone table, and where portPath starts adding the device prefix.
 */
#include "orin/connlib/phone_rules.h"

#include <gtest/gtest.h>

namespace orin::connlib {
namespace {

// The rows pin the accepted forms: COM in any letter case at the start or inside brackets, blanks
// before the digits, a sign, and a cap at INT_MAX. A letter right after the digits gives 0, while
// a colon or space does not.
TEST(PortNumberFromText, ReadsTheNumberOfEveryPortTextForm) {
  const struct {
    const char* text;
    int number;
  } cases[] = {
      {"COM12", 12},
      {"USB[COM5]", 5},
      {"Bluetooth[COM7]", 7},
      {"COM3 (OBEX)", 3},
      {"USB[COM15]", 15},
      {"", 0},
      {"Bluetooth", 0},
      {"USB[COM]", 0},
      {"com4", 4},
      {"COM7:", 7},
      {"[]", 0},
      {"COM-2", -2},
      {"COM99999999999", 2147483647},
      {"x", 0},
      {"USB[COM", 0},
      {"[", 0},
      {"COM", 0},
      {"COMx12", 0},
      {"COM12x", 0},
      {"[COM5]", 5},
      {"]COM5", 0},
      {"COM\n5", 5},
      {"Bluetooth COM4", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PortNumberFromText(c.text), c.number) << '"' << c.text << '"';
}

// Matching is case-sensitive and needs a whole entry inside the model, so QM11 on its own is no
// match.
TEST(IsModelTablePhone, MatchesEntriesAsExactCaseSubstrings) {
  const struct {
    const char* model;
    int inTable;
  } cases[] = {
      {"TAVO QM201", 1}, {"TAVO QM2XX", 1}, {"QM117", 1}, {"TAVO-QM113B", 1}, {"XQM114X", 1},
      {"tavo qm201", 0}, {"TAVO QM200", 0}, {"", 0},      {"QM11", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsModelTablePhone(c.model), c.inTable) << c.model;
}

TEST(PortPath, UsesTheDevicePrefixAboveNine) {
  EXPECT_EQ(portPath(9), "COM9");
  EXPECT_EQ(portPath(10), "\\\\.\\COM10");
}

}  // namespace
}  // namespace orin::connlib
