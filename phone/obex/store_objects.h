#pragma once
// The objects the store serves besides files: folder listings, the
// capability object (model, memories with total and free bytes, the playlist
// limit) and the media index of every song.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "obex_codec.h"
#include "obex_objects.h"
#include "store_paths.h"

namespace orin::phone {

class StoreObjects {
 public:
  virtual ~StoreObjects() = default;
  // Creates the store's folders and clears what unfinished transfers left.
  // False when the folders cannot be made.
  virtual bool prepare() = 0;
  // The entries of a folder; the root lists the memories' folders.
  virtual std::vector<obex::ListingEntry> listing(const PhonePath& path) = 0;
  virtual obex::Capability capability() = 0;
  virtual std::vector<obex::IndexEntry> mediaIndex() = 0;
  // The raw answer sent to a GET of this file instead of its bytes;
  // nullopt for an ordinary file.
  virtual std::optional<obex::Bytes> answerInstead(const std::string&) { return std::nullopt; }
};

// The objects as the store's folders on disk make them.
class DiskObjects final : public StoreObjects {
 public:
  DiskObjects(const StoreConfig& config, const StorePaths& paths);
  ~DiskObjects() override;

  bool prepare() override;
  std::vector<obex::ListingEntry> listing(const PhonePath& path) override;
  obex::Capability capability() override;
  std::vector<obex::IndexEntry> mediaIndex() override;

 private:
  struct TagCache;
  const StoreConfig& config_;
  const StorePaths& paths_;
  std::unique_ptr<TagCache> tags_;
};

}  // namespace orin::phone
