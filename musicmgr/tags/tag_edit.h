#pragma once
// The tag information dialog's rules without the window: what it shows of a
// song, and how an edit is saved (only when something changed, only when the
// file is free, and only counted as saved when it reads back as written).
#include <QString>

#include "tag_record.h"
#include "tag_service.h"

namespace orin::musicmgr {

// The six editable fields; genre is a genre number (kGenreNone for none).
struct TagFields {
  QString title, artist, album, year, comment;
  int genre = 148;
  bool operator==(const TagFields&) const = default;
};

// What the dialog shows of a song.
struct TagView {
  TagFields fields;
  QString bitrate;
  QString fileName;  // after the last '/'
  QString folder;    // up to and including the last '/'
  QString size;      // "%ld KB"
  QString length;    // "%02d:%02d" of total minutes and seconds
};

TagView tagViewOf(const TagRecord& record);

enum class TagSaveResult { Unchanged, InUse, WriteFailed, ReadBackDiffers, Saved };

// Saves `edited` over the song when it differs from `opened`. On Saved,
// `saved` points at the record read back (valid until the service's next read).
TagSaveResult saveTagEdit(TagService& tags, const std::string& path, const TagFields& opened,
                          const TagFields& edited, const TagRecord** saved);

}  // namespace orin::musicmgr
