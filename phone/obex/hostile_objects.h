#pragma once
// A store that misbehaves on purpose, to test that clients never trust what
// a phone sends: its listings and media index carry names that climb out of
// folders, are absolute, hold control characters or are far too long; its
// playlist folder holds a playlist of such paths; and a GET of a file whose
// name contains "malformed" is answered with a packet whose header claims
// more bytes than the packet holds.
#include <memory>

#include "store_objects.h"

namespace orin::phone {

class HostileObjects final : public StoreObjects {
 public:
  HostileObjects(std::unique_ptr<StoreObjects> inner, const StorePaths& paths);

  bool prepare() override;
  std::vector<obex::ListingEntry> listing(const PhonePath& path) override;
  obex::Capability capability() override { return inner_->capability(); }
  std::vector<obex::IndexEntry> mediaIndex() override;
  std::optional<obex::Bytes> answerInstead(const std::string& name) override;

 private:
  std::unique_ptr<StoreObjects> inner_;
  const StorePaths& paths_;
};

}  // namespace orin::phone
