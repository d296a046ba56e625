// The C entry points of Ferrylink.h over one session of the process.
#include <algorithm>

#include "Ferrylink.h"
#include "ferry_session.h"

using orin::ferrylink::copyText;
using orin::ferrylink::FerrySession;
using orin::ferrylink::SongTag;
using orin::ferrylink::splitFileList;

namespace {

// One session per process, created on first use; every entry point below works on this same
// instance.
FerrySession& session() {
  static FerrySession instance;
  return instance;
}

// Null C strings become empty strings, so session methods never receive a null pointer.
std::string text(const char* value) { return value ? value : ""; }

// Caps at 0xFFFFFFFF, so a 5 GiB memory reports 4294967295 through the 32-bit calls.
uint32_t clamp32(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

extern "C" {

int32_t Fery_Initalize(FeryWindow window, const char* mirrorRoot) {
  // Always reports success; initialize gives no result.
  session().initialize(window, text(mirrorRoot));
  return 1;
}

int32_t Fery_Connect(int32_t port, char* modelOut, FeryWindow, int32_t transport) {
  std::string model;
  // The window argument is ignored, and modelOut is written only on success.
  if (!session().connect(port, transport, model)) return 0;
  copyText(modelOut, model);
  return 1;
}

int32_t Fery_Disconnect(void) {
  session().disconnect();
  return 1;
}

int32_t Fery_GetModelName(char* name) {
  std::string model = session().modelName();
  // The copy happens whether or not the name is empty; only the result tells the two cases apart.
  copyText(name, model);
  return model.empty() ? 0 : 1;
}

int32_t Fery_GetExtraMemoryName(char* name) {
  // Always 1, even when the external memory has no name.
  copyText(name, session().externalName());
  return 1;
}

int32_t Fery_AddFolderInfo(const char* folder) { return session().setExternalMirror(text(folder)); }

int32_t Fery_GetAllSoundFiles(FeryWindow window) { return session().mirrorAllSongs(window); }

int32_t Fery_GetSoundFileTag(const char* mirrorPath, const char*, char* title, char* artist,
                             char* album, char* genre, int32_t* durationMs) {
  // The reserved argument is ignored. When no tag is found, the output buffers and *durationMs are
  // left untouched.
  auto tag = session().songTag(text(mirrorPath));
  if (!tag) return 0;
  copyText(title, tag->title);
  copyText(artist, tag->artist);
  copyText(album, tag->album);
  copyText(genre, tag->genre);
  if (durationMs)
    *durationMs = static_cast<int32_t>(std::min<uint32_t>(tag->durationMs, INT32_MAX));
  return 1;
}

uint64_t Fery_GetTotalSpace64(const char* mirrorFolder, FeryWindow window) {
  // Each call asks the session afresh, and a missing result yields 0.
  auto info = session().memoryInfo(text(mirrorFolder), window);
  return info ? info->total : 0;
}

uint64_t Fery_UpdateFreeSize64(const char* mirrorFolder, FeryWindow window) {
  auto info = session().memoryInfo(text(mirrorFolder), window);
  return info ? info->free : 0;
}

uint32_t Fery_GetTotalSpace(const char* mirrorFolder, FeryWindow window) {
  // Clamped from the 64-bit form, so both widths agree below 4 GiB.
  return clamp32(Fery_GetTotalSpace64(mirrorFolder, window));
}

uint32_t Fery_UpdateFreeSize(const char* mirrorFolder, FeryWindow window) {
  return clamp32(Fery_UpdateFreeSize64(mirrorFolder, window));
}

int32_t Fery_SendToPhone(const char* files, const char* mirrorFolder, int32_t, FeryWindow window) {
  // The flags argument is ignored; splitFileList turns the double-zero-terminated block into a
  // list before the session sees it.
  return session().sendToPhone(splitFileList(files), text(mirrorFolder), window);
}

int32_t Fery_SendToPC(const char* files, const char* pcFolder, FeryWindow window) {
  return session().sendToPc(splitFileList(files), text(pcFolder), window);
}

int32_t Fery_TransferCancle(void) {
  // Always returns 1, whether or not a transfer was running.
  session().cancelTransfer();
  return 1;
}

int32_t Fery_AnswerOverwrite(int32_t answer) { return session().answerOverwrite(answer); }

int32_t Fery_DeletePhoneFile(const char* files, FeryWindow window) {
  return session().deletePhoneFiles(splitFileList(files), window);
}

int32_t Fery_AddSoundFileArray(const char* mirrorPath, const char* title, const char* artist,
                               const char* album, const char* genre, int32_t durationMs,
                               uint64_t size) {
  // A negative duration becomes 0 before the unsigned cast.
  SongTag tag{text(title), text(artist), text(album), text(genre),
              static_cast<uint32_t>(std::max(0, durationMs))};
  return session().addSong(text(mirrorPath), std::move(tag), size);
}

int32_t Fery_GetPlayListInfo(FeryWindow window, int32_t* count, int32_t* maximum) {
  int32_t c = 0, m = 0;
  // The outputs are written only on success, and a null pointer skips its output.
  if (!session().playlistInfo(window, c, m)) return 0;
  if (count) *count = c;
  if (maximum) *maximum = m;
  return 1;
}

int32_t Fery_GetPlayList(FeryWindow window, int32_t first, int32_t count, FeryName* names) {
  std::vector<std::string> found;
  if (first < 0 || count < 0 || (count > 0 && !names) || !session().playlistNames(window, found))
    return 0;
  // The range check is done in size_t, so first + count cannot overflow int32. With 5 playlists,
  // first 3 and count 3 give 6 > 5 and fail with nothing copied. A count of 0 succeeds whenever
  // first is at most the list size.
  if (static_cast<size_t>(first) + static_cast<size_t>(count) > found.size()) return 0;
  for (int32_t i = 0; i < count; ++i)
    copyText(names[i].text, found[static_cast<size_t>(first + i)]);
  return 1;
}

int32_t Fery_GetPlayListContents(const char* localFile, const char* name, FeryWindow window) {
  return session().fetchPlaylist(text(localFile), text(name), window);
}

int32_t Fery_AddPlaylist(const char* localFile, const char* name, FeryWindow window) {
  // true creates a new playlist; the edit call below passes false to replace one.
  return session().storePlaylist(text(localFile), text(name), true, window);
}

int32_t Fery_EditPlaylist(const char* localFile, const char* name, FeryWindow window) {
  return session().storePlaylist(text(localFile), text(name), false, window);
}

int32_t Fery_RenamePlaylist(const char* oldName, const char* newName, FeryWindow window) {
  return session().renamePlaylist(text(oldName), text(newName), window);
}

int32_t Fery_DeletePlaylist(const char* name, FeryWindow window) {
  return session().deletePlaylist(text(name), window);
}

int32_t Fery_VAULTKEEP_Connect(int32_t port, int32_t* codeSet, const char*, FeryWindow,
                               int32_t transport) {
  bool set = false;
  // The reserved text and the window are ignored; *codeSet is written only on success, and only
  // when it is non-null.
  if (!session().vaultConnect(port, transport, set)) return 0;
  if (codeSet) *codeSet = set ? 1 : 0;
  return 1;
}

int32_t Fery_VAULTKEEPTOOL_CheckPass(const char* code) { return session().vaultCheck(text(code)); }

int32_t Fery_VAULTKEEP_Disconnect(void) {
  // Always returns 1.
  session().vaultDisconnect();
  return 1;
}

}  // extern "C"
