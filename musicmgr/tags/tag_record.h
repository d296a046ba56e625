#pragma once
// The tag record passed around the music manager. Texts point into storage of
// the TagService that produced the record (valid until its next read or its
// destruction), or of whoever built the record.
#include <cstdint>

namespace orin::musicmgr {

struct TagRecord {
  const char* path = "";
  const char* title = "";
  const char* artist = "";
  const char* album = "";
  const char* genreName = "";
  const char* track = "";
  const char* year = "";
  const char* comment = "";
  const char* bitrate = "";   // "%i kbit/s" or "%i kbit/s (VBR)"
  int32_t lyrics = 0;         // 1: the file carries lyrics
  int32_t length = 0;         // whole seconds
  int32_t size = 0;           // bytes
  int32_t genreNumber = 148;  // 0-147, 148 = none
};

}  // namespace orin::musicmgr
