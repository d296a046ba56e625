#include "ferry_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "orin/platform/debug.h"
#include "phone_names.h"
#include "playlist_text.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

constexpr const char* kInternalMirror = "Sounds";
constexpr const char* kPlaylistFolder = "/Playlists";
constexpr const char* kPlaylistExtension = ".pls";
constexpr uint64_t kMaxCapabilityBytes = 1 << 20;
constexpr uint64_t kMaxListingBytes = 16 << 20;
constexpr uint64_t kMaxIndexBytes = 256 << 20;
constexpr uint64_t kMaxPlaylistBytes = 1 << 20;
constexpr uint64_t kHeadBytesAfterTag = 4096;
constexpr uint64_t kMaxHeadBytes = 1 << 20;
constexpr int kMaxFolderDepth = 8;
constexpr const char* kPartPrefix = ".fery-part-";

const char* const kErrorCommunicate = "IDS_FM_ERROR_COMMUNICATE";
const char* const kErrorMemoryFull = "IDS_FM_ERROR_MEMORY_FULL";
const char* const kErrorFileOpen = "IDS_FM_ERROR_FILE_OPEN";
const char* const kErrorFileWrite = "IDS_FM_ERROR_FILE_WRITE";

void debug(const std::string& text) { platform::OutputDebugString("[FERRYLINK] " + text); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

fs::path folderPath(std::string text) {
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return normalPath(text);
}

// Writes a file of `size` bytes holding `head` at its start, under a
// temporary name renamed into place; sparse beyond the head.
bool writeMirrorFile(const fs::path& file, uint64_t size, const Bytes& head = {}) {
  std::error_code ec;
  if (head.empty() && fs::is_regular_file(file, ec) && !fs::is_symlink(file, ec) &&
      fs::file_size(file, ec) == size)
    return true;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file.parent_path() / (kPartPrefix + file.filename().string());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  size_t headSize = static_cast<size_t>(std::min<uint64_t>(head.size(), size));
  ok = ok &&
       (headSize == 0 || ::pwrite(fd, head.data(), headSize, 0) == static_cast<ssize_t>(headSize));
  ok = ::close(fd) == 0 && ok;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// How many bytes of a song's start hold its ID3v2 tag and first frames.
uint64_t headLength(const Bytes& start) {
  if (start.size() >= 10 && start[0] == 'I' && start[1] == 'D' && start[2] == '3') {
    uint64_t tag = (uint64_t(start[6] & 0x7F) << 21) | (uint64_t(start[7] & 0x7F) << 14) |
                   (uint64_t(start[8] & 0x7F) << 7) | (start[9] & 0x7F);
    return std::min<uint64_t>(10 + tag + kHeadBytesAfterTag, kMaxHeadBytes);
  }
  return kHeadBytesAfterTag;
}

bool hasPlaylistExtension(const std::string& name) {
  return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".PLS";
}

// A name the caller may give a playlist: its file is a plain component
// that lists as that name again.
bool usablePlaylistName(const std::string& name) {
  return !name.empty() && safeComponent(name + kPlaylistExtension);
}

std::optional<std::string> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeFileAtomically(const fs::path& file, const std::string& text) {
  fs::path temp = file;
  temp += ".fery-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace

std::vector<std::string> splitFileList(const char* files) {
  std::vector<std::string> list;
  if (!files) return list;
  for (const char* p = files; *p; p += strlen(p) + 1) list.emplace_back(p);
  return list;
}

// The counters of one transfer job and the posting of its progress.
struct FerrySession::Job {
  Notifier& notifier;
  FeryWindow window;
  FeryProgress record{};
  int lastPercent = -1;

  Job(Notifier& n, FeryWindow w, int32_t files, uint64_t total) : notifier(n), window(w) {
    record.fileCount = files;
    record.jobTotal = total;
  }
  void startFile(int32_t index, const std::string& name, uint64_t size) {
    record.fileIndex = index;
    record.fileDone = 0;
    record.fileTotal = size;
    copyText(record.fileName, name);
    lastPercent = -1;
    post(FERY_PROGRESS_RUNNING);
  }
  void advance(uint64_t fileDone) {
    record.jobDone += fileDone - record.fileDone;
    record.fileDone = fileDone;
    int percent = record.fileTotal ? static_cast<int>(fileDone * 100 / record.fileTotal) : 100;
    if (percent != lastPercent) {
      lastPercent = percent;
      post(FERY_PROGRESS_RUNNING);
    }
  }
  void skipFile(uint64_t size) { record.jobDone += size - record.fileDone; }
  void post(int32_t code, int32_t result = 0) {
    FeryProgress copy = record;
    copy.code = code;
    copy.result = result;
    notifier.progress(window, copy);
  }
};

FerrySession::FerrySession() = default;
FerrySession::~FerrySession() = default;

void FerrySession::initialize(FeryWindow window, const std::string& mirrorRoot) {
  std::lock_guard lock(call_);
  agentWindow_ = window;
  root_ = folderPath(mirrorRoot);
}

// --- session ----------------------------------------------------------------

void FerrySession::closeLink(int32_t reason) {
  link_.reset();
  memories_.clear();
  playlistFiles_.clear();
  if (reason) {
    debug("phone link ended (" + std::to_string(reason) + ")");
    Notifier::agentEnded(agentWindow_, reason);
  }
}

bool FerrySession::check(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok:
      return true;
    case Outcome::LinkLost:
      closeLink(FERY_AGENT_LINE_LOST);
      break;
    case Outcome::Silent:
      closeLink(FERY_AGENT_SILENT);
      break;
    case Outcome::Malformed:
      closeLink(FERY_AGENT_PROTOCOL);
      break;
    case Outcome::Refused:
      if (link_ && link_->client().refusal() == kRspServiceUnavailable)
        closeLink(FERY_AGENT_REFUSED);
      break;
    case Outcome::Cancelled:
      break;
  }
  return false;
}

std::optional<Capability> FerrySession::fetchCapability() {
  std::string xml;
  if (!check(link_->client().getText(kTypeCapability, xml, kMaxCapabilityBytes)))
    return std::nullopt;
  auto capability = parseCapability(xml);
  if (!capability) debug("malformed capability object");
  return capability;
}

bool FerrySession::connect(int32_t port, int32_t transport, std::string& model) {
  std::lock_guard lock(call_);
  closeLink(0);
  cancel_ = false;
  link_ = PhoneLink::open(port, transport, &cancel_);
  if (!link_) return false;
  if (link_->client().connect(kFolderBrowsingUuid) != Outcome::Ok) {
    closeLink(0);
    return false;
  }
  auto capability = fetchCapability();
  if (!capability || capability->memories.empty() || capability->memories[0].type != "DEV") {
    closeLink(0);
    return false;
  }
  model_ = capability->model;
  playlistMax_ = capability->playlistMax;
  mediaIndex_ = capability->mediaIndex;
  tags_.clear();
  memories_.push_back({capability->memories[0], root_ / kInternalMirror, 0});
  for (size_t i = 1; i < capability->memories.size(); ++i) {
    const MemoryInfo& m = capability->memories[i];
    std::string name = m.name;
    if (m.type != "MMC" || !safeComponent(name) || upper(name) == "SOUNDS" ||
        upper(name) == "PLAYLIST") {
      debug("external memory with an unusable name ignored");
      continue;
    }
    memories_.push_back({m, root_ / name / kInternalMirror, i});
    break;
  }
  std::error_code ec;
  fs::create_directories(memories_[0].mirror, ec);
  model = model_;
  return true;
}

void FerrySession::disconnect() {
  std::lock_guard lock(call_);
  if (link_) link_->client().disconnect();
  closeLink(0);
  notifier_.clear();
}

std::string FerrySession::modelName() {
  std::lock_guard lock(call_);
  return link_ ? model_ : std::string();
}

std::string FerrySession::externalName() {
  std::lock_guard lock(call_);
  return memories_.size() > 1 ? memories_[1].info.name : std::string();
}

bool FerrySession::setExternalMirror(const std::string& folder) {
  std::lock_guard lock(call_);
  if (memories_.size() < 2) return false;
  fs::path path = folderPath(folder);
  if (path.is_relative()) path = root_ / path;
  auto relative = inside(root_, path);
  if (!relative || inside(memories_[0].mirror, path) || inside(path, memories_[0].mirror) ||
      path == memories_[0].mirror)
    return false;
  memories_[1].mirror = path.lexically_normal();
  std::error_code ec;
  fs::create_directories(memories_[1].mirror, ec);
  return true;
}

std::optional<size_t> FerrySession::memoryFor(const std::string& mirrorFolder) const {
  fs::path path = folderPath(mirrorFolder);
  if (path.is_relative()) path = root_ / path;
  path = path.lexically_normal();
  for (size_t i = 0; i < memories_.size(); ++i)
    if (memories_[i].mirror == path) return i;
  return std::nullopt;
}

std::optional<size_t> FerrySession::memoryOfCapability(int32_t capabilityIndex) const {
  for (size_t i = 0; i < memories_.size(); ++i)
    if (static_cast<int64_t>(memories_[i].capabilityIndex) == capabilityIndex) return i;
  return std::nullopt;
}

std::string FerrySession::phoneFolderOf(const SongRef& song) const {
  std::string folder = memories_[song.memory].info.location;
  if (song.relative.has_parent_path()) folder += "/" + song.relative.parent_path().generic_string();
  return folder;
}

std::optional<FerrySession::SongRef> FerrySession::songFor(const std::string& mirrorPath) const {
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

// --- mirror -------------------------------------------------------------------

bool FerrySession::mirrorAllSongs(FeryWindow) {
  std::lock_guard lock(call_);
  if (!link_) return false;
  return mediaIndex_ ? mirrorFromIndex() : mirrorFromListings();
}

bool FerrySession::mirrorFromIndex() {
  std::string text;
  if (!check(link_->client().getText(kTypeMediaIndex, text, kMaxIndexBytes))) return false;
  auto entries = parseMediaIndex(text);
  if (!entries) {
    debug("malformed media index");
    return false;
  }
  std::vector<std::set<std::string>> keep(memories_.size());
  for (IndexEntry& e : *entries) {
    auto relative = safeRelativePath(e.path);
    auto index = memoryOfCapability(e.memory);
    if (!relative || !index) {
      debug("unusable song name in the media index skipped");
      continue;
    }
    fs::path file = memories_[*index].mirror / *relative;
    if (!writeMirrorFile(file, e.size)) return false;
    keep[*index].insert(file.string());
    tags_.set(file, {e.title, e.artist, e.album, e.genre, e.durationMs});
  }
  for (size_t i = 0; i < memories_.size(); ++i) pruneMirror(memories_[i], keep[i]);
  return true;
}

bool FerrySession::mirrorFromListings() {
  for (size_t i = 0; i < memories_.size(); ++i) {
    std::vector<std::pair<fs::path, uint64_t>> songs;
    if (!listSongsBelow(i, memories_[i].info.location, {}, 0, songs)) return false;
    std::set<std::string> keep;
    for (const auto& [relative, size] : songs) {
      fs::path file = memories_[i].mirror / relative;
      std::string folder = memories_[i].info.location;
      if (relative.has_parent_path()) folder += "/" + relative.parent_path().generic_string();
      Bytes head;
      if (!fetchHead(folder, relative.filename().string(), file, size, head)) return false;
      keep.insert(file.string());
      // The tag texts come from the head; the length from the whole size,
      // which the sparse file's zeros would hide from a frame scan.
      SongTag tag = readTagFromFile(file).value_or(SongTag{});
      tag.durationMs = estimateDurationMs(head, size);
      tags_.set(file, tag);
    }
    pruneMirror(memories_[i], keep);
  }
  return true;
}

bool FerrySession::listSongsBelow(size_t memory, const std::string& phoneFolder,
                                  const fs::path& relative, int depth,
                                  std::vector<std::pair<fs::path, uint64_t>>& songs) {
  if (depth > kMaxFolderDepth) return true;
  if (!check(link_->client().setPathAbsolute(phoneFolder))) return false;
  std::string xml;
  if (!check(link_->client().getText(kTypeFolderListing, xml, kMaxListingBytes))) return false;
  auto entries = parseFolderListing(xml);
  if (!entries) {
    debug("malformed folder listing");
    return false;
  }
  for (const ListingEntry& e : *entries) {
    if (!safeComponent(e.name)) {
      debug("unusable name in a folder listing skipped");
      continue;
    }
    if (e.folder) {
      if (!listSongsBelow(memory, phoneFolder + "/" + e.name, relative / e.name, depth + 1, songs))
        return false;
    } else {
      songs.emplace_back(relative / e.name, e.size);
    }
  }
  return true;
}

bool FerrySession::fetchHead(const std::string& phoneFolder, const std::string& name,
                             const fs::path& mirrorFile, uint64_t size, Bytes& head) {
  if (!check(link_->client().setPathAbsolute(phoneFolder))) return false;
  uint64_t wanted = kMaxHeadBytes;
  Outcome outcome = link_->client().get(name, "", [&](const uint8_t* data, size_t n, uint64_t) {
    head.insert(head.end(), data, data + n);
    if (head.size() >= 10) wanted = headLength(head);
    return head.size() < wanted;
  });
  if (!check(outcome)) return false;
  if (head.size() > wanted) head.resize(static_cast<size_t>(wanted));
  return writeMirrorFile(mirrorFile, size, head);
}

void FerrySession::pruneMirror(const Memory& memory, const std::set<std::string>& keep) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::recursive_directory_iterator it(memory.mirror, ec), end; !ec && it != end;
       it.increment(ec)) {
    // The external memory's mirror may lie below the internal one's root
    // folder but never below its song folder; skip it all the same.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      for (const Memory& other : memories_)
        if (&other != &memory && other.mirror == it->path()) it.disable_recursion_pending();
      continue;
    }
    if (!keep.contains(it->path().string())) stale.push_back(it->path());
  }
  for (const fs::path& file : stale) {
    fs::remove(file, ec);
    tags_.erase(file);
  }
}

std::optional<SongTag> FerrySession::songTag(const std::string& mirrorPath) {
  fs::path path = normalPath(mirrorPath);
  if (path.is_relative()) {
    std::lock_guard lock(call_);
    path = root_ / path;
  }
  if (auto tag = tags_.find(path)) return tag;
  return readTagFromFile(path);
}

bool FerrySession::addSong(const std::string& mirrorPath, SongTag tag, uint64_t size) {
  std::lock_guard lock(call_);
  auto song = songFor(mirrorPath);
  if (!song || !writeMirrorFile(song->mirrorFile, size)) return false;
  tags_.set(song->mirrorFile, std::move(tag));
  return true;
}

std::optional<MemoryInfo> FerrySession::memoryInfo(const std::string& mirrorFolder, FeryWindow) {
  std::lock_guard lock(call_);
  if (!link_) return std::nullopt;
  auto index = memoryFor(mirrorFolder);
  if (!index) return std::nullopt;
  auto capability = fetchCapability();
  if (!capability) return std::nullopt;  // the session may be closed: memories_ is empty
  size_t reported = memories_[*index].capabilityIndex;
  if (reported >= capability->memories.size()) return std::nullopt;
  memories_[*index].info.total = capability->memories[reported].total;
  memories_[*index].info.free = capability->memories[reported].free;
  return memories_[*index].info;
}

// --- transfers ----------------------------------------------------------------

std::optional<std::set<std::string>> FerrySession::listFiles(const std::string& phoneFolder) {
  if (!check(link_->client().setPathAbsolute(phoneFolder))) return std::nullopt;
  std::string xml;
  if (!check(link_->client().getText(kTypeFolderListing, xml, kMaxListingBytes)))
    return std::nullopt;
  auto entries = parseFolderListing(xml);
  if (!entries) return std::nullopt;
  std::set<std::string> names;
  for (const ListingEntry& e : *entries)
    if (!e.folder && safeComponent(e.name)) names.insert(e.name);
  return names;
}

void FerrySession::cancelTransfer() {
  if (!transferRunning_) return;
  cancel_ = true;
  answered_.notify_all();
}

bool FerrySession::answerOverwrite(int32_t answer) {
  if (answer < FERY_ANSWER_NO || answer > FERY_ANSWER_YES_TO_ALL) return false;
  {
    std::lock_guard lock(answerMutex_);
    answer_ = answer;
  }
  answered_.notify_all();
  return true;
}

int32_t FerrySession::overwriteAnswer(Job& job, const std::string& file) {
  if (!job.window) return FERY_ANSWER_NO;  // nobody to ask: keep the phone's file
  std::unique_lock lock(answerMutex_);
  answer_.reset();
  copyText(job.record.fileName, file);
  job.post(FERY_PROGRESS_OVERWRITE);
  answered_.wait(lock, [this] { return answer_.has_value() || cancel_.load(); });
  return answer_.value_or(FERY_ANSWER_NO);
}

bool FerrySession::sendToPhone(const std::vector<std::string>& files,
                               const std::string& mirrorFolder, FeryWindow window) {
  std::lock_guard lock(call_);
  if (!link_) return false;
  auto index = memoryFor(mirrorFolder);
  if (!index) return false;
  const Memory memory = memories_[*index];
  notifier_.reset();
  cancel_ = false;
  transferRunning_ = true;
  std::vector<std::pair<std::string, uint64_t>> readable;
  uint64_t total = 0;
  bool allReadable = true;
  for (const std::string& file : files) {
    std::error_code ec;
    uint64_t size = fs::file_size(file, ec);
    if (ec || !std::ifstream(file, std::ios::binary)) {
      // The others are still sent, but the job did not deliver every file.
      notifier_.notice(window, kErrorFileOpen, file);
      allReadable = false;
      continue;
    }
    readable.emplace_back(file, size);
    total += size;
  }
  Job job(notifier_, window, static_cast<int32_t>(readable.size()), total);
  bool ok = true;
  auto existing = listFiles(memory.info.location);
  if (!existing) ok = false;
  bool yesToAll = false;
  for (size_t i = 0; ok && i < readable.size() && !cancel_; ++i) {
    const auto& [file, size] = readable[i];
    std::string name = fs::path(file).filename().string();
    job.startFile(static_cast<int32_t>(i + 1), file, size);
    if (existing->contains(name) && !yesToAll) {
      int32_t answer = overwriteAnswer(job, file);
      if (cancel_) break;
      if (answer == FERY_ANSWER_NO) {
        job.skipFile(size);
        continue;
      }
      yesToAll = answer == FERY_ANSWER_YES_TO_ALL;
    }
    ok = sendOne(job, file, memory);
    existing->insert(name);  // a later file of the same name overwrites this one
  }
  if (cancel_ || !allReadable) ok = false;
  job.post(FERY_PROGRESS_DONE, ok ? 1 : 0);
  transferRunning_ = false;
  cancel_ = false;  // a cancel that came too late must not hit the next call
  return ok;
}

bool FerrySession::sendOne(Job& job, const std::string& file, const Memory& memory) {
  std::string name = fs::path(file).filename().string();
  if (!safeComponent(name)) {
    notifier_.notice(job.window, kErrorFileOpen, file);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  auto source = [&in](uint8_t* buffer, size_t size) -> ssize_t {
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    if (in.bad()) return -1;
    return in.gcount();
  };
  Outcome outcome = link_->client().put(name, job.record.fileTotal, source,
                                        [&job](uint64_t done) { job.advance(done); });
  if (outcome == Outcome::Refused && link_ && link_->client().refusal() == kRspDatabaseFull) {
    notifier_.notice(job.window, kErrorMemoryFull, name);
    return false;
  }
  if (!check(outcome)) {
    if (outcome != Outcome::Cancelled) notifier_.notice(job.window, kErrorCommunicate);
    return false;
  }
  fs::path mirrorFile = memory.mirror / name;
  writeMirrorFile(mirrorFile, job.record.fileTotal);
  if (auto tag = readTagFromFile(file)) tags_.set(mirrorFile, *tag);
  return true;
}

bool FerrySession::sendToPc(const std::vector<std::string>& mirrorPaths,
                            const std::string& pcFolder, FeryWindow window) {
  std::lock_guard lock(call_);
  if (!link_) return false;
  fs::path folder = folderPath(pcFolder);
  if (!fs::is_directory(folder)) return false;
  notifier_.reset();
  cancel_ = false;
  transferRunning_ = true;
  std::vector<SongRef> songs;
  uint64_t total = 0;
  bool ok = true;
  for (const std::string& path : mirrorPaths) {
    auto song = songFor(path);
    if (!song) {
      debug("not a mirrored song: " + path);
      ok = false;
      continue;
    }
    std::error_code ec;
    total += fs::file_size(song->mirrorFile, ec);
    songs.push_back(*song);
  }
  Job job(notifier_, window, static_cast<int32_t>(songs.size()), total);
  for (size_t i = 0; ok && i < songs.size() && !cancel_; ++i) {
    std::error_code ec;
    job.startFile(static_cast<int32_t>(i + 1), songs[i].mirrorFile.string(),
                  fs::file_size(songs[i].mirrorFile, ec));
    ok = fetchOne(job, songs[i], folder);
  }
  if (cancel_) ok = false;
  job.post(FERY_PROGRESS_DONE, ok ? 1 : 0);
  transferRunning_ = false;
  cancel_ = false;  // a cancel that came too late must not hit the next call
  return ok;
}

bool FerrySession::fetchOne(Job& job, const SongRef& song, const fs::path& pcFolder) {
  std::string name = song.relative.filename().string();
  if (!check(link_->client().setPathAbsolute(phoneFolderOf(song)))) return false;
  fs::path target = pcFolder / name;
  fs::path temp = pcFolder / (kPartPrefix + name);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    notifier_.notice(job.window, kErrorFileWrite, target.string());
    return false;
  }
  bool written = true;
  uint64_t done = 0;
  Outcome outcome = link_->client().get(name, "", [&](const uint8_t* data, size_t size, uint64_t) {
    for (size_t off = 0; off < size;) {
      ssize_t n = ::write(fd, data + off, size - off);
      if (n <= 0) {
        written = false;
        return false;
      }
      off += static_cast<size_t>(n);
    }
    done += size;
    job.advance(done);
    return true;
  });
  bool closed = ::close(fd) == 0;
  std::error_code ec;
  bool notReplaced = false;
  if (outcome == Outcome::Ok && written && closed) {
    fs::rename(temp, target, ec);
    if (!ec) return true;
    notReplaced = true;  // fetched whole, but the PC file could not be replaced
  }
  fs::remove(temp, ec);
  if (!written || !closed || notReplaced)
    notifier_.notice(job.window, kErrorFileWrite, target.string());
  else if (!check(outcome) && outcome != Outcome::Cancelled)
    notifier_.notice(job.window, kErrorCommunicate);
  return false;
}

bool FerrySession::deletePhoneFiles(const std::vector<std::string>& mirrorPaths, FeryWindow) {
  std::lock_guard lock(call_);
  if (!link_ || mirrorPaths.empty()) return false;
  bool ok = true;
  for (const std::string& path : mirrorPaths) {
    auto song = songFor(path);
    if (!song) {
      ok = false;
      continue;
    }
    if (!check(link_->client().setPathAbsolute(phoneFolderOf(*song)))) return false;
    Outcome outcome = link_->client().remove(song->relative.filename().string());
    if (!check(outcome)) {
      ok = false;
      if (!link_) return false;
      continue;
    }
    std::error_code ec;
    fs::remove(song->mirrorFile, ec);
    tags_.erase(song->mirrorFile);
  }
  return ok;
}

// --- playlists ----------------------------------------------------------------

std::optional<std::vector<std::string>> FerrySession::phonePlaylists() {
  auto files = listFiles(kPlaylistFolder);
  if (!files) return std::nullopt;
  std::vector<std::string> names;
  playlistFiles_.clear();
  for (const std::string& file : *files) {
    if (!hasPlaylistExtension(file)) continue;
    std::string name = file.substr(0, file.size() - 4);
    // "A.PLS" and "A.pls" are one playlist to the caller; list it once.
    if (playlistFiles_.emplace(name, file).second) names.push_back(name);
  }
  return names;  // the set keeps them in name order
}

std::string FerrySession::playlistFile(const std::string& name) const {
  auto found = playlistFiles_.find(name);
  return found == playlistFiles_.end() ? name + kPlaylistExtension : found->second;
}

bool FerrySession::playlistInfo(FeryWindow, int32_t& count, int32_t& maximum) {
  std::lock_guard lock(call_);
  if (!link_) return false;
  auto names = phonePlaylists();
  if (!names) return false;
  count = static_cast<int32_t>(names->size());
  maximum = playlistMax_;
  return true;
}

bool FerrySession::playlistNames(FeryWindow, std::vector<std::string>& names) {
  std::lock_guard lock(call_);
  if (!link_) return false;
  auto found = phonePlaylists();
  if (!found) return false;
  names = std::move(*found);
  return true;
}

bool FerrySession::fetchPlaylist(const std::string& localFile, const std::string& name,
                                 FeryWindow) {
  std::lock_guard lock(call_);
  std::string file = playlistFile(name);
  if (!link_ || !usablePlaylistName(name)) return false;
  if (!check(link_->client().setPathAbsolute(kPlaylistFolder))) return false;
  std::string text;
  Outcome outcome = link_->client().get(
      file, "",
      [&text](const uint8_t* data, size_t size, uint64_t) {
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      kMaxPlaylistBytes);
  if (!check(outcome)) return false;
  std::vector<PlaylistEntry> entries = readPlaylistText(text);
  if (size_t dropped = dropUnsafeEntries(entries))
    debug(std::to_string(dropped) + " unusable playlist entries dropped");
  return writeFileAtomically(normalPath(localFile), writePlaylistText(entries));
}

bool FerrySession::storePlaylist(const std::string& localFile, const std::string& name,
                                 bool mustBeNew, FeryWindow) {
  std::lock_guard lock(call_);
  std::string file = mustBeNew ? name + kPlaylistExtension : playlistFile(name);
  if (!link_ || !usablePlaylistName(name)) return false;
  auto text = readWholeFile(normalPath(localFile));
  if (!text) return false;
  std::string body = writePlaylistText(readPlaylistText(*text));
  if (mustBeNew) {
    auto names = phonePlaylists();
    if (!names) return false;
    if (std::find(names->begin(), names->end(), name) != names->end()) return false;
    if (static_cast<int32_t>(names->size()) >= playlistMax_) return false;
  }
  if (!check(link_->client().setPathAbsolute(kPlaylistFolder))) return false;
  size_t offset = 0;
  auto source = [&](uint8_t* buffer, size_t size) -> ssize_t {
    size_t n = std::min(size, body.size() - offset);
    std::copy_n(body.data() + offset, n, buffer);
    offset += n;
    return static_cast<ssize_t>(n);
  };
  return check(link_->client().put(file, body.size(), source, {}));
}

bool FerrySession::renamePlaylist(const std::string& oldName, const std::string& newName,
                                  FeryWindow) {
  std::lock_guard lock(call_);
  std::string newFile = newName + kPlaylistExtension;
  if (!link_ || !usablePlaylistName(oldName) || !usablePlaylistName(newName) ||
      oldName == newName)
    return false;
  auto names = phonePlaylists();
  if (!names || std::find(names->begin(), names->end(), oldName) == names->end() ||
      std::find(names->begin(), names->end(), newName) != names->end())
    return false;
  if (!check(link_->client().setPathAbsolute(kPlaylistFolder))) return false;
  return check(link_->client().rename(playlistFile(oldName), newFile));
}

bool FerrySession::deletePlaylist(const std::string& name, FeryWindow) {
  std::lock_guard lock(call_);
  std::string file = playlistFile(name);
  if (!link_ || !usablePlaylistName(name)) return false;
  if (!check(link_->client().setPathAbsolute(kPlaylistFolder))) return false;
  return check(link_->client().remove(file));
}

// --- security code ------------------------------------------------------------

namespace {
const Bytes kSecurityTarget = [] {
  const std::string name = "orin-security-code";
  return Bytes(name.begin(), name.end());
}();
}  // namespace

bool FerrySession::vaultConnect(int32_t port, int32_t transport, bool& codeSet) {
  std::lock_guard lock(call_);
  vault_.reset();  // a second connect must not find the port still held
  vault_ = PhoneLink::open(port, transport, nullptr);
  if (!vault_) return false;
  Packet answer;
  Outcome outcome = vault_->client().connect(kSecurityTarget, {}, &answer);
  codeSet = false;
  vaultCodeSet_ = false;
  vaultNonce_.clear();
  if (outcome == Outcome::Ok) return true;
  if (outcome == Outcome::Refused && vault_->client().refusal() == kRspUnauthorized) {
    const Header* challenge = answer.find(kHdrAuthChallenge);
    if (auto nonce = challenge ? authField(*challenge) : std::nullopt) {
      vaultNonce_ = *nonce;
      codeSet = vaultCodeSet_ = true;
      return true;
    }
  }
  vault_.reset();
  return false;
}

bool FerrySession::vaultCheck(const std::string& code) {
  std::lock_guard lock(call_);
  if (!vault_) return false;
  if (!vaultCodeSet_) return true;  // the phone has no code
  Packet answer;
  Outcome outcome = vault_->client().connect(
      kSecurityTarget, {responseHeader(authDigest(vaultNonce_, code))}, &answer);
  if (outcome == Outcome::Ok) return true;
  if (const Header* challenge = answer.find(kHdrAuthChallenge)) {
    if (auto nonce = authField(*challenge)) vaultNonce_ = *nonce;
  }
  if (outcome != Outcome::Refused) vault_.reset();
  return false;
}

void FerrySession::vaultDisconnect() {
  std::lock_guard lock(call_);
  if (vault_) vault_->client().disconnect();
  vault_.reset();
  vaultNonce_.clear();
  vaultCodeSet_ = false;
}

}  // namespace orin::ferrylink
