#pragma once
// One phone session: the link, the phone's memories and their mirror
// folders, the songs' tags, transfers and playlists. The entry points of
// Ferrylink.h are thin wrappers around one instance.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ferrylink.h"
#include "notifier.h"
#include "obex_objects.h"
#include "phone_link.h"
#include "song_tags.h"

namespace orin::ferrylink {

// The paths of a double-zero-terminated list.
std::vector<std::string> splitFileList(const char* files);

class FerrySession {
 public:
  FerrySession();
  ~FerrySession();

  void initialize(FeryWindow window, const std::string& mirrorRoot);
  bool connect(int32_t port, int32_t transport, std::string& model);
  void disconnect();
  std::string modelName();
  std::string externalName();
  bool setExternalMirror(const std::string& folder);
  bool mirrorAllSongs(FeryWindow window);
  std::optional<SongTag> songTag(const std::string& mirrorPath);
  bool addSong(const std::string& mirrorPath, SongTag tag, uint64_t size);
  // nullopt when the folder is no memory's mirror or the phone is gone.
  std::optional<obex::MemoryInfo> memoryInfo(const std::string& mirrorFolder, FeryWindow window);

  bool sendToPhone(const std::vector<std::string>& files, const std::string& mirrorFolder,
                   FeryWindow window);
  bool sendToPc(const std::vector<std::string>& mirrorPaths, const std::string& pcFolder,
                FeryWindow window);
  void cancelTransfer();
  bool answerOverwrite(int32_t answer);
  bool deletePhoneFiles(const std::vector<std::string>& mirrorPaths, FeryWindow window);

  bool playlistInfo(FeryWindow window, int32_t& count, int32_t& maximum);
  bool playlistNames(FeryWindow window, std::vector<std::string>& names);
  bool fetchPlaylist(const std::string& localFile, const std::string& name, FeryWindow window);
  bool storePlaylist(const std::string& localFile, const std::string& name, bool mustBeNew,
                     FeryWindow window);
  bool renamePlaylist(const std::string& oldName, const std::string& newName, FeryWindow window);
  bool deletePlaylist(const std::string& name, FeryWindow window);

  bool vaultConnect(int32_t port, int32_t transport, bool& codeSet);
  bool vaultCheck(const std::string& code);
  void vaultDisconnect();

 private:
  struct Memory {
    obex::MemoryInfo info;
    std::filesystem::path mirror;
    size_t capabilityIndex = 0;  // its place among the phone's memories
  };
  struct SongRef {
    size_t memory = 0;
    std::filesystem::path relative;  // below the memory's song folder
    std::filesystem::path mirrorFile;
  };
  struct Job;

  // Ends the session when the outcome means the link is gone; true when
  // the outcome was Ok.
  bool check(Outcome outcome);
  std::optional<obex::Capability> fetchCapability();
  std::optional<size_t> memoryFor(const std::string& mirrorFolder) const;
  std::optional<size_t> memoryOfCapability(int32_t capabilityIndex) const;
  std::optional<SongRef> songFor(const std::string& mirrorPath) const;
  std::string phoneFolderOf(const SongRef& song) const;
  std::optional<std::set<std::string>> listFiles(const std::string& phoneFolder);
  bool mirrorFromIndex();
  bool mirrorFromListings();
  bool listSongsBelow(size_t memory, const std::string& phoneFolder,
                      const std::filesystem::path& relative, int depth,
                      std::vector<std::pair<std::filesystem::path, uint64_t>>& songs);
  bool fetchHead(const std::string& phoneFolder, const std::string& name,
                 const std::filesystem::path& mirrorFile, uint64_t size, obex::Bytes& head);
  void pruneMirror(const Memory& memory, const std::set<std::string>& keep);
  std::optional<std::vector<std::string>> phonePlaylists();
  // The phone's file of a playlist: the file last listed under that name,
  // whatever the case of its extension, else "NAME.pls".
  std::string playlistFile(const std::string& name) const;
  int32_t overwriteAnswer(Job& job, const std::string& file);
  bool sendOne(Job& job, const std::string& file, const Memory& memory);
  bool fetchOne(Job& job, const SongRef& song, const std::filesystem::path& pcFolder);
  void closeLink(int32_t reason);

  std::mutex call_;
  FeryWindow agentWindow_ = 0;
  std::filesystem::path root_;
  std::unique_ptr<PhoneLink> link_;
  std::string model_;
  int32_t playlistMax_ = 0;
  std::map<std::string, std::string> playlistFiles_;  // name -> file on the phone
  bool mediaIndex_ = false;
  std::vector<Memory> memories_;
  SongTags tags_;
  Notifier notifier_;

  std::atomic<bool> cancel_{false};
  std::atomic<bool> transferRunning_{false};
  std::mutex answerMutex_;
  std::condition_variable answered_;
  std::optional<int32_t> answer_;

  std::unique_ptr<PhoneLink> vault_;
  obex::Bytes vaultNonce_;
  bool vaultCodeSet_ = false;
};

}  // namespace orin::ferrylink
