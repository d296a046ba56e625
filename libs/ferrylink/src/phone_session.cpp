/*
 * Runs the phone's OBEX folder-browsing session. open() connects, then reads the capability object
 * or, failing that, builds one from the root folder listing. From it, it records the model, the
 * playlist limit, the media index and one or two memories, each paired with a mirror folder below
 * the mirror root. Every exchange result passes through check(), which closes the session when the
 * link is lost, silent or malformed, so later calls see connected() false and an empty memories_.
 * Mirror paths are mapped back to memories and phone folders by memoryFor, songFor and
 * phoneFolderOf.
 */
#include "phone_session.h"

#include <utility>

#include "ferry_debug.h"
#include "local_files.h"
#include "notifier.h"
#include "orin/platform/ascii_case.h"
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

// The internal memory is mirrored in root/Sounds and an external one in root/NAME/Sounds.
constexpr const char* kInternalMirror = "Sounds";
// Read caps of 1 MiB for a capability object and 16 MiB for a folder listing.
constexpr uint64_t kMaxCapabilityBytes = 1 << 20;
constexpr uint64_t kMaxListingBytes = 16 << 20;

// Creates a mirror folder below the root; false (and a debug line) when it
// cannot be made or is reached through a symbolic link, whose target the
// mirror's pruning would reach.
bool makeMirrorFolder(const fs::path& root, const fs::path& folder) {
  std::error_code ec;
  // Creation is skipped when leavesFolder already reports the path. The test is repeated below, so
  // a folder that already existed or was just made is checked too.
  if (!leavesFolder(root, folder)) fs::create_directories(folder, ec);
  if (ec) {
    debug("cannot create the mirror folder " + folder.string() + ": " + ec.message());
    return false;
  }
  if (leavesFolder(root, folder)) {
    debug("mirror folder refused, it is reached through a symbolic link: " + folder.string());
    return false;
  }
  return true;
}

}  // namespace

fs::path folderPath(std::string text) {
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return normalPath(text);
}

void PhoneSession::setAgent(FeryWindow window, const fs::path& mirrorRoot) {
  agentWindow_ = window;
  root_ = mirrorRoot;
}

void PhoneSession::close(int32_t reason) {
  // The watch stops first, while the link and its descriptor still exist.
  watch_.stop();
  link_.reset();
  // Once memories_ is cleared, memoryFor, songFor and memoryOfCapability find nothing.
  memories_.clear();
  // A connect that fails says so through its result alone, wherever the
  // link broke: only a session that was open tells the agent it ended.
  const bool wasOpen = std::exchange(open_, false);
  if (reason && wasOpen) {
    debug("phone link ended (" + std::to_string(reason) + ")");
    Notifier::agentEnded(agentWindow_, reason);
  }
}

bool PhoneSession::check(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return true;
    case Outcome::LinkLost: close(FERY_AGENT_LINE_LOST); break;
    case Outcome::Silent: close(FERY_AGENT_SILENT); break;
    case Outcome::Malformed: close(FERY_AGENT_PROTOCOL); break;
    // Only a service-unavailable refusal ends the session; other refusals and cancellations leave
    // the link open.
    case Outcome::Refused:
      if (link_ && link_->client().refusal() == kRspServiceUnavailable) close(FERY_AGENT_REFUSED);
      break;
    case Outcome::Cancelled: break;
  }
  return false;
}

std::optional<Capability> PhoneSession::fetchCapability() {
  std::string xml;
  Outcome outcome = link_->client().getText(kTypeCapability, xml, kMaxCapabilityBytes);
  // Any other refusal means the phone has no capability object, so one is built from the root
  // listing instead.
  if (outcome == Outcome::Refused && link_->client().refusal() != kRspServiceUnavailable)
    return capabilityFromRootListing();
  if (!check(outcome)) return std::nullopt;
  auto capability = parseCapability(xml);
  if (!capability) debug("malformed capability object");
  return capability;
}

// A server without a capability object (a standard OBEX FTP server) is
// used through its folder listings. Asked right after CONNECT, the current
// folder is the root.
std::optional<Capability> PhoneSession::capabilityFromRootListing() {
  debug("no capability object; the phone is used through its folder listings");
  std::string xml;
  if (!check(link_->client().getText(kTypeFolderListing, xml, kMaxListingBytes)))
    return std::nullopt;
  auto root = parseFolderListing(xml);
  if (!root) {
    debug("malformed folder listing");
    return std::nullopt;
  }
  return capabilityFromListing(*root);
}

bool PhoneSession::open(int32_t port, int32_t transport, const std::atomic<bool>* cancel) {
  close(0);
  link_ = PhoneLink::open(port, transport, cancel);
  if (!link_) return false;
  if (link_->client().connect(kFolderBrowsingUuid) != Outcome::Ok) {
    close(0);
    return false;
  }
  auto capability = fetchCapability();
  // The first memory must be the device memory; without it the open fails.
  if (!capability || capability->memories.empty() || capability->memories[0].type != "DEV") {
    close(0);
    return false;
  }
  model_ = capability->model;
  playlistMax_ = capability->playlistMax;
  mediaIndex_ = capability->mediaIndex;
  // capabilityIndex keeps each memory's place in the phone's list, so refreshMemory and
  // memoryOfCapability can find it again.
  memories_.push_back({capability->memories[0], root_ / kInternalMirror, 0});
  for (size_t i = 1; i < capability->memories.size(); ++i) {
    const MemoryInfo& m = capability->memories[i];
    // A name equal to SOUNDS in any case would put the external mirror inside the internal one;
    // such names and PLAYLIST are ignored.
    if (m.type != "MMC" || !safeComponent(m.name) ||
        platform::equalsIgnoringAsciiCase(m.name, "SOUNDS") ||
        platform::equalsIgnoringAsciiCase(m.name, "PLAYLIST")) {
      debug("external memory with an unusable name ignored");
      continue;
    }
    memories_.push_back({m, root_ / m.name / kInternalMirror, i});
    // Only the first usable external memory is kept, so memories_ ends with one or two entries.
    break;
  }
  // Only the internal mirror is made here; the external one gets a folder only through
  // setExternalMirror.
  if (!makeMirrorFolder(root_, memories_[0].mirror)) {
    close(0);
    return false;
  }
  open_ = true;
  return true;
}

void PhoneSession::watchLine(std::function<bool()> onHangUp) {
  if (link_) watch_.start(link_->fd(), std::move(onHangUp));
}

void PhoneSession::disconnect() {
  // The goodbye needs a link; close(0) then ends the session without notifying.
  if (link_) link_->client().disconnect();
  close(0);
}

bool PhoneSession::setExternalMirror(const std::string& folder) {
  if (memories_.size() < 2) return false;
  fs::path path = folderPath(folder);
  if (path.is_relative()) path = root_ / path;
  // The folder must lie inside the root and must not contain, lie inside or equal the internal
  // mirror. songFor relies on this.
  auto relative = inside(root_, path);
  if (!relative || inside(memories_[0].mirror, path) || inside(path, memories_[0].mirror) ||
      path == memories_[0].mirror)
    return false;
  // It is stored normalized, so memoryFor, which normalizes its input, compares equal.
  path = path.lexically_normal();
  if (!makeMirrorFolder(root_, path)) return false;
  memories_[1].mirror = path;
  return true;
}

std::optional<size_t> PhoneSession::memoryFor(const std::string& mirrorFolder) const {
  fs::path path = folderPath(mirrorFolder);
  if (path.is_relative()) path = root_ / path;
  path = path.lexically_normal();
  // Only an exact match counts. With root R, "Sounds/" gives 0, but R/Sounds/Rock gives nullopt.
  for (size_t i = 0; i < memories_.size(); ++i)
    if (memories_[i].mirror == path) return i;
  return std::nullopt;
}

std::optional<size_t> PhoneSession::memoryOfCapability(int32_t capabilityIndex) const {
  for (size_t i = 0; i < memories_.size(); ++i)
    if (static_cast<int64_t>(memories_[i].capabilityIndex) == capabilityIndex) return i;
  return std::nullopt;
}

std::optional<MemoryInfo> PhoneSession::refreshMemory(size_t index) {
  auto capability = fetchCapability();
  if (!capability) return std::nullopt;  // the session may be closed: memories_ is empty
  // The index must be valid. Only total and free are taken from the phone; the other fields are
  // kept.
  size_t reported = memories_[index].capabilityIndex;
  if (reported >= capability->memories.size()) return std::nullopt;
  memories_[index].info.total = capability->memories[reported].total;
  memories_[index].info.free = capability->memories[reported].free;
  return memories_[index].info;
}

std::string PhoneSession::phoneFolderOf(const SongRef& song) const {
  // With location L, the relative path Rock/a.mp3 gives L/Rock, while a.mp3 alone gives L.
  std::string folder = memories_[song.memory].info.location;
  if (song.relative.has_parent_path()) folder += "/" + song.relative.parent_path().generic_string();
  return folder;
}

std::optional<SongRef> PhoneSession::songFor(const std::string& mirrorPath) const {
  fs::path path = normalPath(mirrorPath);
  if (path.is_relative()) path = root_ / path;
  // The external mirror lies outside the internal one, so the first match
  // is the only one.
  for (size_t i = 0; i < memories_.size(); ++i) {
    auto relative = inside(memories_[i].mirror, path);
    if (!relative || !safeRelativePath(relative->generic_string())) continue;
    return SongRef{i, *relative, memories_[i].mirror / *relative};
  }
  return std::nullopt;
}

std::optional<std::set<std::string>> PhoneSession::listFiles(const std::string& phoneFolder) {
  auto entries = listFolder(phoneFolder);
  if (!entries) return std::nullopt;
  std::set<std::string> names;
  for (const ListingEntry& e : *entries)
    if (!e.folder && safeComponent(e.name)) names.insert(e.name);
  return names;
}

std::optional<std::vector<ListingEntry>> PhoneSession::listFolder(const std::string& phoneFolder) {
  // Leaves phoneFolder as the phone's current folder, which callers that then name files alone
  // rely on.
  if (!check(link_->client().setPathAbsolute(phoneFolder))) return std::nullopt;
  std::string xml;
  if (!check(link_->client().getText(kTypeFolderListing, xml, kMaxListingBytes)))
    return std::nullopt;
  auto entries = parseFolderListing(xml);
  if (!entries) debug("malformed folder listing");
  return entries;
}

}  // namespace orin::ferrylink
