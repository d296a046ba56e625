/*
 * Implements Tagsmith's C entry points on top of TagLib. InitializeTagsmithA must succeed first:
 * it sets the shared ready flag and the ID3v2 version used when saving. ReadTagA merges fields
 * from the ID3v2 tag and then the ID3v1 tag into the caller's block, keeping the texts in
 * thread-local storage. WriteTagA and RemoveTagA hand their TagLib edit to rewriteAtomically,
 * which applies it to a copy of the file. The image and partial-edit entry points always report
 * not supported.
 */
#include "orin/tagsmith/tagsmith.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "atomic_rewrite.h"
#include "orin/platform/profile.h"

namespace {

// Atomics let reading and writing threads see what InitializeTagsmithA stored without taking a
// lock.
std::atomic<bool> gReady{false};
std::atomic<int> gId3v2Version{3};

// Texts handed out by the last ReadTagA of this thread.
struct ReadTexts {
  // Each string backs one text pointer in the block; being thread-local, one thread's read does
  // not overwrite another's.
  std::string title, artist, album, genre, comment;
};
thread_local ReadTexts tReadTexts;

bool validCall(const char* path, const char* kind, const void* block, int32_t tags) {
  // The path must be non-empty, the kind must equal TAGSMITH_KIND_MP3, and at least one tag bit
  // must be set; other bits are ignored.
  return path && *path && kind && std::strcmp(kind, TAGSMITH_KIND_MP3) == 0 && block &&
         (tags & (TAGSMITH_ID3V1 | TAGSMITH_ID3V2)) != 0;
}

// A usable MPEG file: TagLib found an MPEG frame in it.
bool openMpeg(TagLib::MPEG::File& file) {
  // The sample-rate test needs audio properties, which is why every File here is opened with
  // property reading on.
  return file.isValid() && file.isOpen() && file.audioProperties() &&
         file.audioProperties()->sampleRate() > 0;
}

TagLib::String fromUtf8(const char* text) { return TagLib::String(text, TagLib::String::UTF8); }

// The field of the first tag that has it, kept in `out` as UTF-8; null when
// none has it.
const char* firstText(TagLib::Tag* v2, TagLib::Tag* v1,
                      TagLib::String (TagLib::Tag::*field)() const, std::string& out) {
  // ID3v2 is consulted first, and an empty field counts as absent, so an empty ID3v2 title falls
  // through to the ID3v1 title.
  for (TagLib::Tag* tag : {v2, v1}) {
    if (!tag) continue;
    TagLib::String value = (tag->*field)();
    if (!value.isEmpty()) {
      out = value.to8Bit(true);
      return out.c_str();
    }
  }
  return nullptr;
}

void applyBlock(TagLib::Tag* tag, const TagsmithTagBlock& block) {
  // A null text leaves the field as it is; an empty text is set and so clears the field.
  if (block.title) tag->setTitle(fromUtf8(block.title));
  if (block.artist) tag->setArtist(fromUtf8(block.artist));
  if (block.album) tag->setAlbum(fromUtf8(block.album));
  if (block.genre) tag->setGenre(fromUtf8(block.genre));
  if (block.comment) tag->setComment(fromUtf8(block.comment));
  // Negative values leave the field alone; a year of 0 is passed through and clears it.
  if (block.year >= 0) tag->setYear(static_cast<unsigned>(block.year));
  if (block.track >= 0) tag->setTrack(static_cast<unsigned>(block.track));
}

TagLib::ID3v2::Version id3v2Version() {
  // Any stored value other than 4 saves as ID3v2.3.
  return gId3v2Version.load() == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t InitializeTagsmithA(const char* optionsPath) {
  using namespace orin::platform;
  if (!optionsPath || !*optionsPath || ::access(optionsPath, R_OK) != 0) {
    // A failed call also clears the ready flag, so entry points stop working until a later call
    // succeeds.
    gReady = false;
    return 0;
  }
  int version = profile::readInt(optionsPath, "ID3TAG", "ID3V2_VERSION", 3);
  // Example: ID3V2_VERSION=2 in the options file stores 3.
  gId3v2Version = version == 4 ? 4 : 3;
  gReady = true;
  return 1;
}

__attribute__((visibility("default"))) int32_t ReadTagA(const char* path, const char* kind,
                                                        TagsmithTagBlock* block, int32_t,
                                                        int32_t tags, int32_t) {
  if (!validCall(path, kind, block, tags)) return TAGSMITH_BAD_ARGUMENT;
  if (!gReady) return TAGSMITH_NOT_READY;
  TagLib::MPEG::File file(path, true, TagLib::AudioProperties::Fast);
  if (!openMpeg(file)) return TAGSMITH_NOT_MP3;

  // A tag version left out of the tags bits is treated as absent even when the file has it, and
  // the has flags report only requested versions.
  TagLib::Tag* v2 = (tags & TAGSMITH_ID3V2) && file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr;
  TagLib::Tag* v1 = (tags & TAGSMITH_ID3V1) && file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr;
  block->hasId3v1 = v1 != nullptr;
  block->hasId3v2 = v2 != nullptr;
  // Returns before any text or number in the block is written.
  if (!v1 && !v2) return TAGSMITH_NO_TAG;

  ReadTexts& texts = tReadTexts;
  // Clears this thread's earlier texts, which invalidates the pointers from its previous ReadTagA.
  texts = ReadTexts{};
  block->title = firstText(v2, v1, &TagLib::Tag::title, texts.title);
  block->artist = firstText(v2, v1, &TagLib::Tag::artist, texts.artist);
  block->album = firstText(v2, v1, &TagLib::Tag::album, texts.album);
  block->genre = firstText(v2, v1, &TagLib::Tag::genre, texts.genre);
  block->comment = firstText(v2, v1, &TagLib::Tag::comment, texts.comment);
  // Example: an ID3v2 year of 0 with an ID3v1 year of 1999 gives 1999; with neither present it
  // gives 0, stored as -1.
  unsigned year = v2 && v2->year() ? v2->year() : v1 ? v1->year() : 0;
  unsigned track = v2 && v2->track() ? v2->track() : v1 ? v1->track() : 0;
  block->year = year ? static_cast<int32_t>(year) : -1;
  block->track = track ? static_cast<int32_t>(track) : -1;
  return TAGSMITH_OK;
}

__attribute__((visibility("default"))) int32_t WriteTagA(const char* path, const char* kind,
                                                         const TagsmithTagBlock* block, int32_t,
                                                         int32_t tags, int32_t) {
  if (!validCall(path, kind, block, tags)) return TAGSMITH_BAD_ARGUMENT;
  if (!gReady) return TAGSMITH_NOT_READY;
  // The lambda edits only the copy; any result other than TAGSMITH_OK leaves the original file
  // untouched.
  return orin::tagsmith::rewriteAtomically(path, [&](const std::string& copy) {
    TagLib::MPEG::File file(copy.c_str(), true, TagLib::AudioProperties::Fast);
    if (!openMpeg(file)) return TAGSMITH_NOT_MP3;
    int saveTags = 0;
    if (tags & TAGSMITH_ID3V2) {
      // ID3v2Tag(true) creates the tag when the file has none, so a write can add a tag version.
      applyBlock(file.ID3v2Tag(true), *block);
      saveTags |= TagLib::MPEG::File::ID3v2;
    }
    if (tags & TAGSMITH_ID3V1) {
      applyBlock(file.ID3v1Tag(true), *block);
      saveTags |= TagLib::MPEG::File::ID3v1;
    }
    bool saved =
        file.save(saveTags, TagLib::File::StripNone, id3v2Version(), TagLib::File::DoNotDuplicate);
    return saved ? TAGSMITH_OK : TAGSMITH_WRITE_FAILED;
  });
}

__attribute__((visibility("default"))) int32_t RemoveTagA(const char* path, const char* kind,
                                                          int32_t tags) {
  // RemoveTagA takes no block, so a static empty one satisfies validCall's null check.
  static const TagsmithTagBlock unused{};
  if (!validCall(path, kind, &unused, tags)) return TAGSMITH_BAD_ARGUMENT;
  if (!gReady) return TAGSMITH_NOT_READY;
  return orin::tagsmith::rewriteAtomically(path, [&](const std::string& copy) {
    TagLib::MPEG::File file(copy.c_str(), true, TagLib::AudioProperties::Fast);
    if (!openMpeg(file)) return TAGSMITH_NOT_MP3;
    int strip = ((tags & TAGSMITH_ID3V1) ? TagLib::MPEG::File::ID3v1 : 0) |
                ((tags & TAGSMITH_ID3V2) ? TagLib::MPEG::File::ID3v2 : 0);
    return file.strip(strip) ? TAGSMITH_OK : TAGSMITH_WRITE_FAILED;
  });
}

__attribute__((visibility("default"))) int32_t ModifyTagA(const char*, const char*,
                                                          const TagsmithTagBlock*) {
  return TAGSMITH_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) int32_t RemoveImgA(const char*, const char*) {
  return TAGSMITH_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) int32_t AttachImgA(const char*, const char*, const char*) {
  return TAGSMITH_NOT_SUPPORTED;
}

}  // extern "C"
