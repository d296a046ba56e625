#pragma once
// Reads and writes a song's tags through Tagsmith (loaded by name from the
// program's folder) and adds the audio facts. One object per user of tags.
#include <string>
#include <string_view>

#include "tag_record.h"

struct TagsmithTagBlock;

namespace orin::musicmgr {

class TagService {
 public:
  // Binds Tagsmith.dll and its options file "id3tag_options.ini" from the
  // folder of the running program, or from `folder` (ending in '/').
  TagService();
  explicit TagService(const std::string& folder);
  ~TagService();
  TagService(const TagService&) = delete;
  TagService& operator=(const TagService&) = delete;

  // Whether Tagsmith was loaded, bound and initialised. When not, reads and
  // writes fail with kNotReady.
  bool isReady() const { return readTag_ != nullptr; }

  // 0 = read (record set), 1 = empty path, other = Tagsmith's failure code
  // (kNotReady when Tagsmith is missing). The record lives until the next
  // ReadTags or the end of this object.
  int ReadTags(const std::string& path, const TagRecord** record);
  // Writes title, artist, album, genre name, year and comment. 0 = written;
  // 1 for an empty path; other = Tagsmith's failure code.
  int WriteTags(const std::string& path, const TagRecord& record);
  static int GenreNumberOf(std::string_view name);

  static constexpr int kNotReady = 4;

 private:
  void bind(const std::string& folder);
  void unbind();

  using InitializeFn = int (*)(const char*);
  using TagFn = int (*)(const char*, const char*, TagsmithTagBlock*, int, int, int);
  using WriteFn = int (*)(const char*, const char*, const TagsmithTagBlock*, int, int, int);

  void* module_ = nullptr;
  TagFn readTag_ = nullptr;
  WriteFn writeTag_ = nullptr;

  struct Texts {
    std::string path, title, artist, album, genreName, year, comment, bitrate;
  } texts_;
  TagRecord record_;
};

}  // namespace orin::musicmgr
