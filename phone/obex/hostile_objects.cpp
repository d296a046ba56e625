/*
 * Wraps another store's objects and adds hostile ones to what they return. Each listing and media
 * index gets the inner store's entries first, with the hostile entries appended after them. The
 * playlist is written only once the inner store has prepared its folders. Each GET whose name
 * lacks "malformed" goes to the inner store unchanged.
 */
#include "hostile_objects.h"

#include <fstream>

namespace orin::phone {

using namespace orin::obex;

HostileObjects::HostileObjects(std::unique_ptr<StoreObjects> inner, const StorePaths& paths)
    : inner_(std::move(inner)), paths_(paths) {}

bool HostileObjects::prepare() {
  // The inner store creates the playlist folder first, so the file can be written there; whether
  // the write succeeds does not change the result.
  bool prepared = inner_->prepare();
  std::ofstream(paths_.playlistFolder() / "HOSTILE.pls")
      << "../../../escape.mp3>C:/Sounds/../../up.mp3:/Sounds/ctl\x01.mp3>C:"
      << std::string(700, 'z') << ".mp3>S:C:/abs/drive.mp3>C:/Sounds/fine.mp3>C\n";
  return prepared;
}

std::vector<ListingEntry> HostileObjects::listing(const PhonePath& path) {
  std::vector<ListingEntry> entries = inner_->listing(path);
  for (const char* name : {"../../escape.mp3", "/tmp/absolute.mp3", "a/b.mp3", "back\\slash.mp3",
                           "ctl\x01name.mp3", ".."})
    entries.push_back({name, false, 1000});
  // The name is 600 'x' characters plus ".mp3", 604 in all.
  entries.push_back({std::string(600, 'x') + ".mp3", false, 1000});
  // A folder entry named "..", besides the file entry of that name above.
  entries.push_back({"..", true, 0});
  return entries;
}

std::vector<IndexEntry> HostileObjects::mediaIndex() {
  std::vector<IndexEntry> entries = inner_->mediaIndex();
  for (const char* name : {"../../escape.mp3", "/tmp/absolute.mp3", "sub/../../up.mp3",
                           "ctl\x01name.mp3", "malformed.mp3"}) {
    IndexEntry e;
    e.path = name;
    e.size = 1000;
    entries.push_back(e);
  }
  IndexEntry longName;
  longName.path = std::string(600, 'y') + ".mp3";
  entries.push_back(longName);
  return entries;
}

std::optional<Bytes> HostileObjects::answerInstead(const std::string& name) {
  // Any name that does not contain "malformed" is answered exactly as the inner store would answer
  // it.
  if (name.find("malformed") == std::string::npos) return inner_->answerInstead(name);
  return Bytes{kRspContinue, 0x00, 0x08, kHdrBody, 0x7F, 0xF0, 0x00, 0x00};
}

}  // namespace orin::phone
