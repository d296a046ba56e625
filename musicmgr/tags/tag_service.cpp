/*
 * Loads Tagsmith from a folder, looks up seven entry points by name and runs its initializer,
 * keeping only the read and write functions. If any step fails, everything is unbound, so isReady
 * stays false. ReadTags clears the service's own texts and record, asks the reader for both tag
 * versions and copies the strings into owned std::string fields. It then adds the audio facts and
 * points the record's texts at those fields. The record therefore lives only until the next
 * ReadTags or the end of the object. WriteTags copies the record's texts before handing them to
 * the writer.
 */
#include "tag_service.h"

#include "audio_facts.h"
#include "genre_table.h"
#include "orin/platform/library.h"
#include "orin/tagsmith/tagsmith.h"

namespace orin::musicmgr {

namespace {
// Looked up in this order: bind uses index 0 as the initializer, 1 as the reader and 2 as the
// writer, and a failed lookup of any entry unbinds the module.
constexpr const char* kEntryPoints[] = {"InitializeTagsmithA", "ReadTagA",   "WriteTagA",
                                        "RemoveTagA",          "ModifyTagA", "RemoveImgA",
                                        "AttachImgA"};
constexpr int kBothTagVersions = TAGSMITH_ID3V1 | TAGSMITH_ID3V2;
}  // namespace

// Appends a trailing slash because bind joins file names straight onto the folder.
TagService::TagService() : TagService(platform::programDir() + "/") {}

TagService::TagService(const std::string& folder) { bind(folder); }

TagService::~TagService() { unbind(); }

void TagService::bind(const std::string& folder) {
  module_ = platform::LoadLibrary(folder + "Tagsmith.dll");
  // A failed load leaves both function pointers null, so reads and writes return kNotReady.
  if (!module_) return;
  void* entries[std::size(kEntryPoints)] = {};
  for (size_t i = 0; i < std::size(kEntryPoints); ++i) {
    entries[i] = platform::GetProcAddress(module_, kEntryPoints[i]);
    // One missing entry frees the module and leaves every pointer null.
    if (!entries[i]) return unbind();
  }
  auto initialize = reinterpret_cast<InitializeFn>(entries[0]);
  // A zero result from the initializer counts as failure, and the reader and writer are stored
  // only after it succeeds, so isReady is never true for an uninitialised library.
  if (initialize((folder + "id3tag_options.ini").c_str()) == 0) return unbind();
  readTag_ = reinterpret_cast<TagFn>(entries[1]);
  writeTag_ = reinterpret_cast<WriteFn>(entries[2]);
}

// Pointers are cleared before the module is freed, so none points into a freed library; a second
// call only clears null pointers.
void TagService::unbind() {
  readTag_ = nullptr;
  writeTag_ = nullptr;
  if (module_) platform::FreeLibrary(module_);
  module_ = nullptr;
}

int TagService::ReadTags(const std::string& path, const TagRecord** record) {
  // Both are cleared first, so a failed read leaves an empty record, and a caller still holding
  // the previous record now sees its defaults.
  texts_ = Texts{};
  record_ = TagRecord{};
  if (record) *record = nullptr;
  if (path.empty()) return 1;
  if (!readTag_) return kNotReady;
  TagsmithTagBlock block{};
  // -1 marks track and year as unset; a year left at zero or below gives an empty year text.
  block.track = -1;
  block.year = -1;
  int result = readTag_(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, kBothTagVersions, 0);
  // TAGSMITH_NO_TAG is not a failure: a file without tags still yields a record with its path and
  // audio facts.
  if (result != TAGSMITH_OK && result != TAGSMITH_NO_TAG) return result;

  texts_.path = path;
  if (block.title) texts_.title = block.title;
  if (block.artist) texts_.artist = block.artist;
  if (block.album) texts_.album = block.album;
  if (block.comment) texts_.comment = block.comment;
  if (block.genre) texts_.genreName = block.genre;
  // A block without a genre gets kGenreOther rather than the field's default.
  record_.genreNumber = block.genre ? GenreNumberOf(texts_.genreName) : kGenreOther;
  if (block.year > 0) texts_.year = std::to_string(block.year);

  // When the audio facts are read, the result becomes TAGSMITH_OK even after TAGSMITH_NO_TAG;
  // otherwise a tagless file returns TAGSMITH_NO_TAG with the record still set.
  if (auto facts = readAudioFacts(path)) {
    texts_.bitrate = facts->bitrate;
    record_.length = facts->lengthSeconds;
    // Sizes past INT32_MAX are clamped; for example, a 3 GB file reports 2147483647 bytes.
    record_.size = static_cast<int32_t>(std::min<int64_t>(facts->size, INT32_MAX));
    record_.lyrics = facts->lyrics ? 1 : 0;
    result = TAGSMITH_OK;
  }
  // Pointers are taken only after every text is final, since assigning to a std::string may move
  // its buffer.
  record_.path = texts_.path.c_str();
  record_.title = texts_.title.c_str();
  record_.artist = texts_.artist.c_str();
  record_.album = texts_.album.c_str();
  record_.genreName = texts_.genreName.c_str();
  record_.year = texts_.year.c_str();
  record_.comment = texts_.comment.c_str();
  record_.bitrate = texts_.bitrate.c_str();
  if (record) *record = &record_;
  return result;
}

int TagService::WriteTags(const std::string& path, const TagRecord& record) {
  if (path.empty()) return 1;
  if (!writeTag_) return kNotReady;
  // The block points at copies, so that a record built over this service's
  // own texts stays valid whatever the library does.
  std::string title = record.title ? record.title : "", artist = record.artist ? record.artist : "",
              album = record.album ? record.album : "",
              genre = record.genreName ? record.genreName : "",
              comment = record.comment ? record.comment : "";
  TagsmithTagBlock block{};
  block.track = -1;
  // A null year gives 0, and atoi turns text that is not a number into 0 as well; "1999" becomes
  // 1999.
  block.year = record.year ? std::atoi(record.year) : 0;
  block.title = title.c_str();
  block.artist = artist.c_str();
  block.album = album.c_str();
  block.genre = genre.c_str();
  block.comment = comment.c_str();
  return writeTag_(path.c_str(), TAGSMITH_KIND_MP3, &block, 0, kBothTagVersions, 0);
}

int TagService::GenreNumberOf(std::string_view name) { return genreNumberOf(name); }

}  // namespace orin::musicmgr
