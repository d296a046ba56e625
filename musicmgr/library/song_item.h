#pragma once
// One row of the song list: the song record and what was read from the file.
#include <cstdint>
#include <string>

#include "orin/shelfdb/records.h"

namespace orin::musicmgr {

struct SongItem {
  SongInfo info;
  std::string filePath;  // the file whose status was read (phone rows: the mirror file)
  int32_t fileSize = 0;  // size on disk when the row was added; 0 when unreadable
  std::string dateText;  // modification date, see songDateText
  int image = 0;         // row image: kImageNotTicked ... kImagePlayingTicked
};

// Row images.
inline constexpr int kImageNotTicked = 0;
inline constexpr int kImageTicked = 1;
inline constexpr int kImagePlaying = 2;
inline constexpr int kImagePlayingTicked = 3;

}  // namespace orin::musicmgr
