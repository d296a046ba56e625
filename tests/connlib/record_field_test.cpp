/*
 * Checks that copyField writes text into a fixed ten-byte field without overrunning it or leaving
 * half a UTF-8 character behind.
 */
#include "orin/connlib/record_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orin::connlib {
namespace {

TEST(CopyField, CutsToFitWithoutSplittingACharacter) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"USB", "USB"},
      {"Bluetooth", "Bluetooth"},
      {"Bluetooth!", "Bluetooth"},
      {"ABCDEFGH\xC3\xA9", "ABCDEFGH"},         // é would lose its second byte
      {"ABCDEFG\xC3\xA9X", "ABCDEFG\xC3\xA9"},  // é fits whole
      {"ABCDEF\xE2\x82\xAC\xE2\x82\xAC", "ABCDEF\xE2\x82\xAC"},
      {std::string(12, '\x80'), ""},  // stray continuation bytes
      {"", ""},
  };
  // The field is followed by guard bytes, and both start as 'Z'. This shows whether copyField
  // keeps room for a terminator (ten-letter text keeps nine), zero-fills the rest and never
  // touches the guard.
  for (const auto& c : cases) {
    struct {
      char field[10];
      char guard[6];
    } buffer;
    std::memset(&buffer, 'Z', sizeof buffer);
    copyField(buffer.field, c.text);
    EXPECT_EQ(std::string(buffer.field), c.field) << c.text;
    for (size_t i = c.field.size(); i < sizeof buffer.field; ++i)
      EXPECT_EQ(buffer.field[i], '\0') << c.text << " byte " << i;
    EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), "ZZZZZZ") << c.text;
  }
}

}  // namespace
}  // namespace orin::connlib
