#pragma once
// Tagsmith: reads and writes the descriptive tags of MP3 files (ID3v1 and
// ID3v2.3/2.4). Loaded at run time by name; every entry point is plain C.
//
// Texts cross the boundary as UTF-8. Texts that ReadTagA hands out belong to
// Tagsmith and stay valid until the next ReadTagA on the same thread; texts
// the caller puts into a block for WriteTagA stay the caller's.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The tag block. A null text means "absent" on read and "leave as it is" on
// write; an empty text clears the field on write. A number of -1 means absent
// (read) or "leave as it is" (write); a year of 0 clears the year.
typedef struct TagsmithTagBlock {
  void* reserved;    // not used; kept for the layout
  int32_t track;     // track number
  int32_t year;      // year as a number
  uint8_t hasId3v1;  // read: the file carries an ID3v1 tag
  uint8_t hasId3v2;  // read: the file carries an ID3v2 tag
  const char* title;
  const char* artist;
  const char* album;
  const char* genre;  // genre name
  const char* comment;
} TagsmithTagBlock;

// The only tag kind Tagsmith knows.
#define TAGSMITH_KIND_MP3 "MP3Tag"
// Bits of the `tags` argument: which tag versions to read or write.
#define TAGSMITH_ID3V1 1
#define TAGSMITH_ID3V2 2

// Results.
#define TAGSMITH_OK 0             // read or written
#define TAGSMITH_BAD_ARGUMENT 1   // null path or block, unknown kind, no tag bits
#define TAGSMITH_NOT_MP3 2        // missing, unreadable, empty or not an MPEG audio file
#define TAGSMITH_NO_TAG 3         // read: a valid MP3 file without tags (the block stays empty)
#define TAGSMITH_NOT_READY 4      // InitializeTagsmithA has not succeeded
#define TAGSMITH_WRITE_FAILED 5   // the file may not be written, or the new copy could not be made
#define TAGSMITH_NOT_SUPPORTED 6  // images and partial edits are not offered

// Reads the options file (a profile file; section ID3TAG, key ID3V2_VERSION:
// 3 or 4, the ID3v2 version written, 3 when not given). Non-zero when ready;
// 0 when the file is missing or unreadable.
int32_t InitializeTagsmithA(const char* optionsPath);
// Fills the block from the file's tags: ID3v2 first, ID3v1 for fields the
// ID3v2 tag does not have.
int32_t ReadTagA(const char* path, const char* kind, TagsmithTagBlock* block, int32_t reserved,
                 int32_t tags, int32_t flags);
// Writes the fields of the block into the chosen tag versions. The file is
// never changed in place: a complete new copy is written beside it and renamed
// over it, with the original's permissions, so a crash leaves the old or the
// new file whole.
int32_t WriteTagA(const char* path, const char* kind, const TagsmithTagBlock* block,
                  int32_t reserved, int32_t tags, int32_t flags);
// Removes the chosen tag versions (atomically, as WriteTagA).
int32_t RemoveTagA(const char* path, const char* kind, int32_t tags);
int32_t ModifyTagA(const char* path, const char* kind, const TagsmithTagBlock* block);
int32_t RemoveImgA(const char* path, const char* kind);
int32_t AttachImgA(const char* path, const char* kind, const char* imagePath);

#ifdef __cplusplus
}
#endif
