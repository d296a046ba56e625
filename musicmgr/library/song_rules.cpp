/*
 * Stateless helpers of the song list. They map stored sort states to comparison keys, columns and
 * backgrounds; format and parse time, date, size and summary texts; and apply the search and mp3
 * tests. Each result depends only on the arguments, and for dates also on the local time zone.
 */
#include "song_rules.h"

#include <cstdio>

namespace orin::musicmgr {

SongSort sortOfState(int32_t sortState) {
  // States come in pairs, even for ascending and odd for descending, and state/2 picks the key:
  // state 7 gives pair 3, which is kKeyTime, descending.
  static constexpr int kKeyOfPair[] = {kKeyFileName, kKeyTitle, kKeySize, kKeyTime,
                                       kKeyArtist,   kKeyAlbum, kKeyGenre};
  // State 14 and anything outside 0-13 give the default SongSort with kKeyNone, which sortRows
  // treats as no sorting.
  if (sortState < 0 || sortState >= kSortStateUserOrder) return {};
  return {kKeyOfPair[sortState / 2], sortState % 2 == 1};
}

int32_t sortStateOfColumn(int column, bool descending) {
  // The ascending state of each column: column 2 (time) gives 6, or 7 descending, which
  // sortOfState maps back to kKeyTime. No column yields the size states 4 and 5.
  static constexpr int32_t kAscendingOfColumn[] = {0, 2, 6, 8, 10, 12};
  if (column < 0 || column >= kSongColumnCount) return kSortStateUserOrder;
  return kAscendingOfColumn[column] + (descending ? 1 : 0);
}

uint32_t backgroundOfState(int32_t sortState) {
  // Only the file-name states 0 and 1 get the sorted background.
  return sortState == 0 || sortState == 1 ? kSortedBackground : kPlainBackground;
}

std::string fileNameOf(std::string_view path) {
  // A path without '/' is all file name, and folderOf returns empty for it.
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, slash + 1));
}

std::string songTimeText(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // Hours fold into minutes: 3725 s gives "62:05".
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 3600 * 60 + (seconds / 60) % 60,
                seconds % 60);
  return text;
}

int songTimeSeconds(std::string_view timeText) {
  // Parsing splits at the last colon; each part reads leading digits only, with 0 when there are
  // none. "123:45" gives 123*60+45 = 7425.
  size_t colon = timeText.rfind(':');
  auto number = [](std::string_view digits) {
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') break;
      // Stopping once past 100000000 keeps one more digit within int range.
      if (value > 100000000) break;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  if (colon == std::string_view::npos) return number(timeText);
  return number(timeText.substr(0, colon)) * 60 + number(timeText.substr(colon + 1));
}

std::string songDateText(std::time_t modified, const std::string& am, const std::string& pm) {
  std::tm local{};
  if (!::localtime_r(&modified, &local)) return {};
  int hour = local.tm_hour;
  bool afternoon = hour >= 12;
  // The clock runs 00-11: 13:05 shows as the pm word with "01:05", and noon as the pm word with
  // "00:xx".
  if (afternoon) hour -= 12;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %s %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, (afternoon ? pm : am).c_str(), hour, local.tm_min);
  return text;
}

bool songMatchesSearch(const SongInfo& song, int32_t searchTag, const QString& text) {
  if (text.isEmpty()) return true;
  std::string field;
  // Tags 0, 2 and any unknown value search the file name.
  switch (searchTag) {
    case 1: field = song.title; break;
    case 3: field = song.artist; break;
    case 4: field = song.album; break;
    case 5: field = song.genre; break;
    default: field = fileNameOf(song.path); break;
  }
  return QString::fromUtf8(field).toUpper().contains(text.toUpper());
}

bool hasMp3Ending(std::string_view path) {
  if (path.size() < 3) return false;
  std::string_view end = path.substr(path.size() - 3);
  // OR-ing 0x20 lower-cases ASCII letters, so "MP3" and "Mp3" match. No dot is required before the
  // ending.
  return (end[0] | 0x20) == 'm' && (end[1] | 0x20) == 'p' && end[2] == '3';
}

QString sizeText(double bytes) {
  // Each bound is inclusive: exactly 1024 bytes gives "1024.00 Byte".
  if (bytes <= 1024.0) return QString::asprintf("%.2f Byte", bytes);
  if (bytes <= 1048576.0) return QString::asprintf("%.2f KB", bytes / 1024.0);
  if (bytes <= 1073741824.0) return QString::asprintf("%.2f MB", bytes / 1048576.0);
  return QString::asprintf("%.2f GB", bytes / 1073741824.0);
}

QString songSummaryText(std::span<const SongItem* const> rows, bool isPhone,
                        const QString& songsWord) {
  if (rows.empty()) return {};
  double bytes = 0;
  int64_t seconds = 0;
  int counted = 0;
  // In phone lists, rows with fileSize 0 count toward neither the number, the size nor the time.
  for (const SongItem* row : rows) {
    if (isPhone) {
      if (row->fileSize == 0) continue;  // not on the PC side
      bytes += row->fileSize;
    } else {
      bytes += row->info.size;
    }
    ++counted;
    seconds += songTimeSeconds(row->info.time);
  }
  QString count = QString::asprintf("%d ", counted) + songsWord;
  if (isPhone) return count + ",  " + sizeText(bytes);
  // A total of 3725 s gives "1:02:05".
  QString time = QString::asprintf("%d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                                   int(seconds % 60));
  return count + ",  " + time + ",  " + sizeText(bytes);
}

}  // namespace orin::musicmgr
