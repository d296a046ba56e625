#pragma once
// The OBEX session with the phone: the link, what the phone says of itself
// (model, playlist limit, media index) and its memories with their mirror
// folders. Ends itself and tells the agent window when the link is gone.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ferrylink.h"
#include "line_watch.h"
#include "obex_objects.h"
#include "phone_link.h"

namespace orin::ferrylink {

struct Memory {
  obex::MemoryInfo info;
  std::filesystem::path mirror;
  size_t capabilityIndex = 0;  // its place among the phone's memories
};

// A mirrored song and the phone file it stands for.
struct SongRef {
  size_t memory = 0;
  std::filesystem::path relative;  // below the memory's song folder
  std::filesystem::path mirrorFile;
};

// A caller's folder path without trailing separators, made lexically normal.
std::filesystem::path folderPath(std::string text);

class PhoneSession {
 public:
  void setAgent(FeryWindow window, const std::filesystem::path& mirrorRoot);
  const std::filesystem::path& root() const { return root_; }

  // Opens the link and reads the phone's capability; `cancel` stops its
  // running exchanges.
  bool open(int32_t port, int32_t transport, const std::atomic<bool>* cancel);
  // Says goodbye to the phone and ends the session.
  void disconnect();
  // Ends the session; a non-zero FERY_AGENT_* reason is posted to the agent
  // when the session had been opened.
  void close(int32_t reason);
  // Watches the open link for a hang-up of its port; onHangUp is called on
  // the watching thread until it returns true. Ends with the session.
  void watchLine(std::function<bool()> onHangUp);
  void stopWatching() { watch_.stop(); }
  bool connected() const { return link_ != nullptr; }
  ObexClient& client() { return link_->client(); }

  // Ends the session when the outcome means the link is gone; true when
  // the outcome was Ok.
  bool check(Outcome outcome);

  const std::string& model() const { return model_; }
  int32_t playlistMax() const { return playlistMax_; }
  bool hasMediaIndex() const { return mediaIndex_; }

  const std::vector<Memory>& memories() const { return memories_; }
  bool setExternalMirror(const std::string& folder);
  std::optional<size_t> memoryFor(const std::string& mirrorFolder) const;
  std::optional<size_t> memoryOfCapability(int32_t capabilityIndex) const;
  // Reads the memory's sizes anew from the phone.
  std::optional<obex::MemoryInfo> refreshMemory(size_t index);

  std::optional<SongRef> songFor(const std::string& mirrorPath) const;
  std::string phoneFolderOf(const SongRef& song) const;
  // The entries of a phone folder; nullopt when it cannot be listed.
  std::optional<std::vector<obex::ListingEntry>> listFolder(const std::string& phoneFolder);
  // The plain files of a phone folder with usable names.
  std::optional<std::set<std::string>> listFiles(const std::string& phoneFolder);

 private:
  std::optional<obex::Capability> fetchCapability();
  std::optional<obex::Capability> capabilityFromRootListing();

  FeryWindow agentWindow_ = 0;
  std::filesystem::path root_;
  std::unique_ptr<PhoneLink> link_;
  std::string model_;
  int32_t playlistMax_ = 0;
  bool mediaIndex_ = false;
  std::vector<Memory> memories_;
  bool open_ = false;  // open() succeeded and nothing has closed it since
  LineWatch watch_;    // last: stopped before the link goes
};

}  // namespace orin::ferrylink
