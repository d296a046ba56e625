/*
 * Turns a song's TagRecord of UTF-8 strings into the dialog's TagView. It saves edited TagFields
 * through TagService in a fixed order: skip when unchanged, refuse when another holder locks the
 * file, write, then read back and compare.
 */
#include "tag_edit.h"

#include "genre_table.h"
#include "song_file_lock.h"

namespace orin::musicmgr {

namespace {

int genreChoice(int number) { return number >= 0 && number < kGenreCount ? number : kGenreNone; }

bool readsBackAs(const TagRecord& record, const TagFields& written) {
  // Genre is compared by name. A read-back record must carry the table's name for the written
  // number, or an empty name for kGenreNone.
  return QString::fromUtf8(record.title) == written.title &&
         QString::fromUtf8(record.artist) == written.artist &&
         QString::fromUtf8(record.album) == written.album &&
         QString::fromUtf8(record.comment) == written.comment &&
         QString::fromUtf8(record.year) == written.year &&
         QString::fromUtf8(record.genreName) == QString::fromLatin1(genreName(written.genre));
}

}  // namespace

TagView tagViewOf(const TagRecord& record) {
  TagView view;
  view.fields = {QString::fromUtf8(record.title),   QString::fromUtf8(record.artist),
                 QString::fromUtf8(record.album),   QString::fromUtf8(record.year),
                 QString::fromUtf8(record.comment), genreChoice(record.genreNumber)};
  view.bitrate = QString::fromUtf8(record.bitrate);
  QString path = QString::fromUtf8(record.path);
  // With no '/' this is -1, so fileName is the whole path and folder is empty.
  qsizetype slash = path.lastIndexOf('/');
  view.fileName = path.mid(slash + 1);
  view.folder = path.left(slash + 1);
  // Whole kibibytes, truncated: 5000000 bytes shows as "4882 KB".
  view.size = QString::asprintf("%ld KB", long(record.size) / 1024);
  int seconds = record.length;
  // Hours fold into minutes: 3725 s is 1*60+2 minutes and shows as "62:05".
  view.length =
      QString::asprintf("%02d:%02d", seconds / 3600 * 60 + seconds / 60 % 60, seconds % 60);
  return view;
}

TagSaveResult saveTagEdit(TagService& tags, const std::string& path, const TagFields& opened,
                          const TagFields& edited, const TagRecord** saved) {
  if (saved) *saved = nullptr;
  // Tested before the lock check, so an unchanged edit never touches the file.
  if (edited == opened) return TagSaveResult::Unchanged;
  if (!canOpenExclusively(path)) return TagSaveResult::InUse;

  TagFields written = edited;
  written.genre = genreChoice(edited.genre);
  // The record holds only pointers into these arrays and into path, so they must stay alive until
  // WriteTags returns.
  QByteArray title = written.title.toUtf8(), artist = written.artist.toUtf8(),
             album = written.album.toUtf8(), year = written.year.toUtf8(),
             comment = written.comment.toUtf8();
  TagRecord record;
  record.path = path.c_str();
  record.title = title.constData();
  record.artist = artist.constData();
  record.album = album.constData();
  record.year = year.constData();
  record.comment = comment.constData();
  record.genreNumber = written.genre;
  record.genreName = genreName(written.genre);
  if (tags.WriteTags(path, record) != 0) return TagSaveResult::WriteFailed;

  const TagRecord* back = nullptr;
  if (tags.ReadTags(path, &back) != 0 || !back || !readsBackAs(*back, written))
    return TagSaveResult::ReadBackDiffers;
  if (saved) *saved = back;
  return TagSaveResult::Saved;
}

}  // namespace orin::musicmgr
