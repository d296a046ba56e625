#pragma once
// The song list's rules as plain functions: sort states and keys, the
// search filter, texts of time, date and the summary line, file names.
#include <QString>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "song_item.h"

namespace orin::musicmgr {

inline constexpr int kSongColumnCount = 6;
inline constexpr int kSortStateUserOrder = 14;
inline constexpr uint32_t kSortedBackground = 0xE3FAF2;  // Windows colour value (0x00BBGGRR)
inline constexpr uint32_t kPlainBackground = 0xFFFFFF;

// Comparison keys of PC rows.
enum SongSortKey : int {
  kKeyNone = -1,
  kKeyFileName = 0,
  kKeyTitle = 1,
  kKeyTime = 2,
  kKeyArtist = 3,
  kKeyAlbum = 4,
  kKeyGenre = 5,
  kKeySize = 6,
};

struct SongSort {
  int key = kKeyNone;
  bool descending = false;
};

// Sort state 0-14 of a library → comparison key and direction (14 and any
// unknown state: no key).
SongSort sortOfState(int32_t sortState);
// The sort state stored after a click on column 0-5.
int32_t sortStateOfColumn(int column, bool descending);
// List background of a sort state.
uint32_t backgroundOfState(int32_t sortState);

// The path after its last '/'.
std::string fileNameOf(std::string_view path);
// The folder part, up to and including the last '/'.
std::string folderOf(std::string_view path);
// "%02d:%02d" of whole minutes and seconds.
std::string songTimeText(int seconds);
// Seconds of a time text "M...M:SS"; minutes may have any number of digits.
int songTimeSeconds(std::string_view timeText);
// "YYYY-MM-DD <am/pm word> hh:mm" on a 12-hour clock; empty when the time
// cannot be converted.
std::string songDateText(std::time_t modified, const std::string& am, const std::string& pm);

// Whether the song passes the search: `text` upper-cased inside the
// upper-cased field chosen by searchTag (0 file name, 1 title, 2 file name,
// 3 artist, 4 album, 5 genre). An empty text passes every song.
bool songMatchesSearch(const SongInfo& song, int32_t searchTag, const QString& text);

// Whether a file name ends in "mp3", any case.
bool hasMp3Ending(std::string_view path);

// The summary line over the rows taken: "N songs,  h:mm:ss,  size" for PC
// lists, "N songs,  size" for phone lists; empty with no rows.
QString songSummaryText(std::span<const SongItem* const> rows, bool isPhone,
                        const QString& songsWord);
// The size with two decimals in Byte, KB, MB or GB (each up to and including its bound).
QString sizeText(double bytes);

}  // namespace orin::musicmgr
