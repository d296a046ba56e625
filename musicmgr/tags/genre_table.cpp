/*
 * Maps genre numbers to the fixed names of kGenres and back. genreName indexes the table directly;
 * genreNumberOf matches a free-form name against a lower-cased copy of the table, built on first
 * use. It matches by substring and in number order, so the earliest contained name wins.
 */
#include "genre_table.h"

#include <QString>
#include <vector>

namespace orin::musicmgr {

namespace {

// Numbers 0-147 in order; the spelling of 132 and the blank after 141 are
// part of the table that songs are stored with.
constexpr std::array<const char*, kGenreCount> kGenres{
    "Blues", "Classic Rock", "Country", "Dance",
    "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies",
    "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House",
    "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychedelic",
    "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing",
    "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass",
    "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore",
    "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass",
    "Club-House", "Hardcore", "Terror", "Indie",
    "Britpop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",
    "Contemporary Christian", "Christian Rock ", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop",
};

}  // namespace

const char* genreName(int number) {
  // Out-of-range numbers, kGenreNone included, give the empty string rather than reading past the
  // table.
  return number >= 0 && number < kGenreCount ? kGenres[size_t(number)] : "";
}

int genreNumberOf(std::string_view name) {
  if (name.empty()) return kGenreOther;
  // A function-local static, so it is built once on the first call, even across threads, and kept
  // for the program's life.
  static const std::vector<QString> lowerGenres = [] {
    std::vector<QString> lowered;
    for (const char* genre : kGenres) lowered.push_back(QString::fromLatin1(genre).toLower());
    return lowered;
  }();
  // The name arrives as UTF-8 while the table is Latin-1; both are lower-cased, so case never
  // decides a match.
  QString lowered = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
  for (int number = 0; number < kGenreCount; ++number)
    if (lowered.contains(lowerGenres[size_t(number)])) return number;
  return kGenreOther;
}

}  // namespace orin::musicmgr
