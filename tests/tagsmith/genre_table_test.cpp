/*
 * Checks the genre table both ways: the name stored at a number, including the trailing space kept
 * in one entry, empty text for none or a negative number, and the number found inside free text.
 */
#include <gtest/gtest.h>

#include "genre_table.h"

using namespace orin::musicmgr;

TEST(GenreTable, HoldsTheStoredSpellings) {
  EXPECT_STREQ(genreName(0), "Blues");
  EXPECT_STREQ(genreName(12), "Other");
  EXPECT_STREQ(genreName(132), "Britpop");
  EXPECT_STREQ(genreName(141), "Christian Rock ");
  EXPECT_STREQ(genreName(147), "Synthpop");
  EXPECT_STREQ(genreName(kGenreNone), "");
  EXPECT_STREQ(genreName(-1), "");
}

TEST(GenreTable, NumberOfTheFirstGenreInsideTheName) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"Classic Rock", 1}, {"rock", 17},     {"(17)Rock", 17}, {"(9)", 12},        {"", 12},
      {"POP", 13},         {"Synthpop", 13},  // "Pop" comes first in number order
      {"Britpop", 13},     {"Jpop", 13},     {"no such", 12},  {"Ärger Rock", 17},
  };
  // Case is ignored; unknown or empty text, and "(9)" alone, give 12.
  for (const Case& c : cases) EXPECT_EQ(genreNumberOf(c.name), c.number) << c.name;
}
