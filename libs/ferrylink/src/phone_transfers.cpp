/*
 * Moves songs between the PC and the phone over the session's OBEX client. Sends and fetches run
 * as a TransferJob that plans the batch, reports per-file progress, asks about overwrites, posts
 * notices and gives the result. Each request first makes the right phone folder current and then
 * names the file alone. The mirror follows only confirmed phone changes: a sent file gains a
 * mirror file and its tag, and a deleted one loses both. Every result goes through
 * session_.check(), so a lost link closes the session and ends the batch.
 */
#include "phone_transfers.h"

#include <fstream>

#include "ferry_debug.h"
#include "local_files.h"
#include "orin/platform/atomic_file.h"
#include "phone_names.h"

namespace orin::ferrylink {

namespace fs = std::filesystem;
using namespace orin::obex;

namespace {

const char* const kErrorCommunicate = "IDS_FM_ERROR_COMMUNICATE";
const char* const kErrorMemoryFull = "IDS_FM_ERROR_MEMORY_FULL";
const char* const kErrorFileOpen = "IDS_FM_ERROR_FILE_OPEN";
const char* const kErrorFileWrite = "IDS_FM_ERROR_FILE_WRITE";

}  // namespace

bool PhoneTransfers::sendToPhone(const std::vector<std::string>& files,
                                 const std::string& mirrorFolder, FeryWindow window) {
  if (!session_.connected()) return false;
  auto index = session_.memoryFor(mirrorFolder);
  if (!index) return false;
  // It is copied because a check() that closes the session clears memories_ while this loop still
  // uses the memory.
  const Memory memory = session_.memories()[*index];
  TransferJob job(control_, notifier_, window);
  std::vector<std::pair<std::string, uint64_t>> readable;
  uint64_t total = 0;
  bool allReadable = true;
  for (const std::string& file : files) {
    std::error_code ec;
    uint64_t size = fs::file_size(file, ec);
    // For example, with three files and one unreadable, two are planned and sent, but the job
    // still finishes false.
    if (ec || !std::ifstream(file, std::ios::binary)) {
      // The others are still sent, but the job did not deliver every file.
      job.notice(kErrorFileOpen, file);
      allReadable = false;
      continue;
    }
    readable.emplace_back(file, size);
    total += size;
  }
  job.plan(static_cast<int32_t>(readable.size()), total);
  // Listing the memory's folder also makes it current, which is where sendOne's put of a bare name
  // lands. If the listing fails, nothing is sent.
  auto existing = session_.listFiles(memory.info.location);
  bool ok = existing.has_value();
  bool yesToAll = false;
  for (size_t i = 0; ok && i < readable.size() && !job.cancelled(); ++i) {
    const auto& [file, size] = readable[i];
    std::string name = fs::path(file).filename().string();
    job.startFile(static_cast<int32_t>(i + 1), file, size);
    // existing is only read while ok holds, so the listing succeeded. Once yes-to-all is given, no
    // later file is asked about.
    if (existing->contains(name) && !yesToAll) {
      int32_t answer = job.askOverwrite(file);
      // A cancel during the question stops before anything more is sent.
      if (job.cancelled()) break;
      if (answer == FERY_ANSWER_NO) {
        job.skipFile(size);
        continue;
      }
      yesToAll = answer == FERY_ANSWER_YES_TO_ALL;
    }
    ok = sendOne(job, file, memory);
    existing->insert(name);  // a later file of the same name overwrites this one
  }
  return job.finish(ok && allReadable);
}

bool PhoneTransfers::sendOne(TransferJob& job, const std::string& file, const Memory& memory) {
  std::string name = fs::path(file).filename().string();
  // The name also becomes a mirror file path, so an unusable one is refused before anything is
  // sent.
  if (!safeComponent(name)) {
    job.notice(kErrorFileOpen, file);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  // Returns -1 on a read error, and otherwise the count read, which is 0 at the end of the file.
  auto source = [&in](uint8_t* buffer, size_t size) -> ssize_t {
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    if (in.bad()) return -1;
    return in.gcount();
  };
  Outcome outcome = session_.client().put(name, job.fileSize(), source,
                                          [&job](uint64_t done) { job.advance(done); });
  // check() would not end the session for a full memory, so this refusal is reported first with
  // its own notice.
  if (outcome == Outcome::Refused && session_.connected() &&
      session_.client().refusal() == kRspDatabaseFull) {
    job.notice(kErrorMemoryFull, name);
    return false;
  }
  if (!session_.check(outcome)) {
    // A cancellation ends quietly, while other failures get the communication notice.
    if (outcome != Outcome::Cancelled) job.notice(kErrorCommunicate);
    return false;
  }
  fs::path mirrorFile = memory.mirror / name;
  if (!writeMirrorFile(mirrorFile, job.fileSize())) {
    // On the phone, but missing from the mirror the caller lists.
    job.notice(kErrorFileWrite, mirrorFile.string());
    return false;
  }
  // The tag is read from the PC file and kept under the mirror path.
  if (auto tag = readTagFromFile(file)) tags_.set(mirrorFile, *tag);
  return true;
}

bool PhoneTransfers::sendToPc(const std::vector<std::string>& mirrorPaths,
                              const std::string& pcFolder, FeryWindow window) {
  if (!session_.connected()) return false;
  fs::path folder = folderPath(pcFolder);
  // The PC folder must already exist.
  if (!fs::is_directory(folder)) return false;
  TransferJob job(control_, notifier_, window);
  std::vector<SongRef> songs;
  uint64_t total = 0;
  bool ok = true;
  for (const std::string& path : mirrorPaths) {
    auto song = session_.songFor(path);
    if (!song) {
      debug("not a mirrored song: " + path);
      // With ok false, the loop below fetches nothing and the job finishes false.
      ok = false;
      continue;
    }
    std::error_code ec;
    total += fs::file_size(song->mirrorFile, ec);
    songs.push_back(*song);
  }
  job.plan(static_cast<int32_t>(songs.size()), total);
  for (size_t i = 0; ok && i < songs.size() && !job.cancelled(); ++i) {
    std::error_code ec;
    job.startFile(static_cast<int32_t>(i + 1), songs[i].mirrorFile.string(),
                  fs::file_size(songs[i].mirrorFile, ec));
    ok = fetchOne(job, songs[i], folder);
  }
  return job.finish(ok);
}

bool PhoneTransfers::fetchOne(TransferJob& job, const SongRef& song, const fs::path& pcFolder) {
  std::string name = song.relative.filename().string();
  // The phone folder is made current so the get below can name the file alone.
  if (!session_.check(session_.client().setPathAbsolute(session_.phoneFolderOf(song))))
    return false;
  fs::path target = pcFolder / name;
  platform::ErrorCode error = platform::kErrorSuccess;
  auto out = platform::AtomicFile::begin(target, std::nullopt, error);
  if (!out) {
    job.notice(kErrorFileWrite, target.string());
    return false;
  }
  bool written = true;
  uint64_t done = 0;
  // No song is larger than the memory that holds it.
  uint64_t limit = session_.memories()[song.memory].info.total;
  // The callback returns false to stop the get once a write fails, and written then tells a write
  // failure from a link failure.
  Outcome outcome = session_.client().get(
      name, "",
      [&](const uint8_t* data, size_t size, uint64_t) {
        written = out->write(data, size);
        if (!written) return false;
        done += size;
        job.advance(done);
        return true;
      },
      limit ? limit : UINT64_MAX);
  // The file is committed only after a whole get with every write done.
  if (outcome == Outcome::Ok && written) {
    if (out->commit() == platform::kErrorSuccess) return true;
    written = false;  // fetched whole, but the PC file could not be replaced
  }
  // A write or commit failure gets the file-write notice. Otherwise check() judges the outcome,
  // and a cancellation stays silent.
  if (!written)
    job.notice(kErrorFileWrite, target.string());
  else if (!session_.check(outcome) && outcome != Outcome::Cancelled)
    job.notice(kErrorCommunicate);
  return false;
}

bool PhoneTransfers::deletePhoneFiles(const std::vector<std::string>& mirrorPaths) {
  // An empty list or a closed session gives false.
  if (!session_.connected() || mirrorPaths.empty()) return false;
  bool ok = true;
  for (const std::string& path : mirrorPaths) {
    auto song = session_.songFor(path);
    if (!song) {
      ok = false;
      continue;
    }
    // A folder that cannot be entered ends the whole call at once.
    if (!session_.check(session_.client().setPathAbsolute(session_.phoneFolderOf(*song))))
      return false;
    Outcome outcome = session_.client().remove(song->relative.filename().string());
    // A failed delete moves on to the next song while the session stays open.
    if (!session_.check(outcome)) {
      ok = false;
      if (!session_.connected()) return false;
      continue;
    }
    std::error_code ec;
    // The mirror file and its tag go only after the phone confirmed the delete.
    fs::remove(song->mirrorFile, ec);
    tags_.erase(song->mirrorFile);
  }
  return ok;
}

}  // namespace orin::ferrylink
