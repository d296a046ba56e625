#include "song_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace orin::ferrylink {

std::optional<SongTag> readTagFromFile(const std::filesystem::path& file) {
  TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
  if (ref.isNull()) return std::nullopt;
  SongTag tag;
  if (TagLib::Tag* t = ref.tag()) {
    tag.title = t->title().to8Bit(true);
    tag.artist = t->artist().to8Bit(true);
    tag.album = t->album().to8Bit(true);
    tag.genre = t->genre().to8Bit(true);
  }
  if (auto* properties = ref.audioProperties())
    tag.durationMs = static_cast<uint32_t>(std::max(0, properties->lengthInMilliseconds()));
  return tag;
}

void SongTags::set(const std::filesystem::path& mirrorPath, SongTag tag) {
  std::lock_guard lock(mutex_);
  tags_[mirrorPath.lexically_normal().string()] = std::move(tag);
}

void SongTags::erase(const std::filesystem::path& mirrorPath) {
  std::lock_guard lock(mutex_);
  tags_.erase(mirrorPath.lexically_normal().string());
}

void SongTags::clear() {
  std::lock_guard lock(mutex_);
  tags_.clear();
}

std::optional<SongTag> SongTags::find(const std::filesystem::path& mirrorPath) const {
  std::lock_guard lock(mutex_);
  auto found = tags_.find(mirrorPath.lexically_normal().string());
  if (found == tags_.end()) return std::nullopt;
  return found->second;
}

}  // namespace orin::ferrylink
