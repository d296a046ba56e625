#pragma once
// The records the music manager exchanges with the music database: a song
// (SongInfo) and a library item / category record (LibraryItem). Field order
// is fixed; numbers are 32-bit as they are on the wire of the old interface.
#include <cstdint>
#include <string>
#include <vector>

// Key of a song record that has not been stored yet.
inline constexpr const char kInvalidSongKey[] = "INVALID_KEY";

struct SongInfo {
  std::string key = kInvalidSongKey;  // database key; kInvalidSongKey before storing
  std::string path;                   // full path of the MP3 file
  std::string title;
  int32_t size = 0;  // file size in bytes
  std::string time;  // play time "%02d:%02d" (minutes may exceed 99)
  std::string artist;
  std::string album;
  std::string genre;
  int32_t playable = 0;  // 1 = ticked for playing

  bool operator==(const SongInfo&) const = default;
};

struct LibraryItem {
  std::string name;       // item text: category, playlist or memory name
  int32_t sortState = 0;  // 0..13 by column and direction, 14 = the user's own order
  std::string text2;
  std::string text3;
  std::string text4;
  int32_t isPhone = 0;
  int32_t isFixed = 0;
  int32_t isPlaylist = 0;
  std::string text5;
  std::string text6;
  std::vector<std::string> names;

  bool operator==(const LibraryItem&) const = default;
};
