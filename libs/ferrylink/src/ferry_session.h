#pragma once
// The library's one phone session as the entry points of Ferrylink.h see
// it: each call takes the session in turn and goes to the part that does
// the work; cancel and overwrite answers come from any thread.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Ferrylink.h"
#include "notifier.h"
#include "phone_playlists.h"
#include "phone_session.h"
#include "phone_transfers.h"
#include "security_vault.h"
#include "song_tags.h"
#include "transfer_job.h"

namespace orin::ferrylink {

// The paths of a double-zero-terminated list.
std::vector<std::string> splitFileList(const char* files);

class FerrySession {
 public:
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
  void cancelTransfer() { control_.cancel(); }
  bool answerOverwrite(int32_t answer) { return control_.answer(answer); }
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
  std::mutex call_;
  PhoneSession session_;
  SongTags tags_;
  Notifier notifier_;
  TransferControl control_;
  PhoneTransfers transfers_{session_, tags_, notifier_, control_};
  PhonePlaylists playlists_{session_};
  SecurityVault vault_;
};

}  // namespace orin::ferrylink
