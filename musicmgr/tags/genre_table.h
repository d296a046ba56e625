#pragma once
// The 148 genre names of ID3v1 with the Winamp extensions, by number.
#include <array>
#include <string_view>

namespace orin::musicmgr {

inline constexpr int kGenreCount = 148;
inline constexpr int kGenreNone = 148;  // a song without a genre
inline constexpr int kGenreOther = 12;  // "Other": the fallback

// The name of genre `number`; empty for kGenreNone and any number outside the table.
const char* genreName(int number);

// The number of the first genre (in number order) whose name, lower-cased,
// occurs inside the lower-cased name: "(17)Rock" is 17, "Classic Rock" is 1.
// An empty name, or one that contains no genre, is kGenreOther.
int genreNumberOf(std::string_view name);

}  // namespace orin::musicmgr
