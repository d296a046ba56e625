/*
 * Runs the orin-phone subcommands. runSearch and runIdentify go through the LinkCore library: the
 * first lists phones found over USB and Bluetooth and can record one, the second prints the
 * recorded one. runSession finds the phone's port, then builds a Console and a Session. The
 * Console's window receives Ferrylink's progress, overwrite and error messages on its own thread,
 * while the Session connects and maps each phone memory to a folder under the home directory. Song
 * commands work on file paths in that folder and hand Ferrylink NUL-separated file lists.
 */
#include "phone_commands.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <thread>

#include "Ferrylink.h"
#include "orin/platform/paths.h"
#include "orin/platform/window.h"
#include "phone_locator.h"

namespace orin::tools {

namespace fs = std::filesystem;

namespace {

// Text from the phone as the terminal may show it: control characters
// (C0, DEL and the UTF-8 encoded C1 range) become '?', so a tag cannot send
// escape sequences to the terminal.
std::string printable(std::string_view text) {
  // Multi-byte UTF-8 text other than the C1 pairs is copied unchanged, so accented tags still show
  // as written.
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // 0xC2 followed by 0x80..0x9F is the UTF-8 form of U+0080..U+009F; both bytes become one '?',
    // and the index skips the second byte.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      shown += '?';
      ++i;
    } else {
      shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
  }
  return shown;
}

std::string describeNotice(const char* name, const FeryNotice* notice) {
  static const std::map<std::string, std::string> texts = {
      {"IDS_FM_ERROR_COMMUNICATE", "the phone stopped answering"},
      {"IDS_FM_ERROR_MEMORY_FULL", "the phone's memory is full"},
      {"IDS_FM_ERROR_FILE_OPEN", "cannot read the file"},
      {"IDS_FM_ERROR_FILE_WRITE", "cannot write the file"}};
  // A null name is looked up as the empty string, which is not in the table, so the text falls
  // back to "error".
  auto found = texts.find(name ? name : "");
  std::string text = found == texts.end() ? std::string(name ? name : "error") : found->second;
  // Only notices of kind FERY_NOTICE_VALUE1 add their text1 detail. The whole message, including a
  // known text, passes through printable.
  if (notice && notice->kind == FERY_NOTICE_VALUE1) text += ": " + std::string(notice->text1);
  return printable(text);
}

std::string agentReason(platform::WParam reason) {
  switch (reason) {
    case FERY_AGENT_LINE_LOST: return "the phone was unplugged";
    case FERY_AGENT_SILENT: return "the phone stopped answering";
    case FERY_AGENT_PROTOCOL: return "the phone sent a broken answer";
    default: return "the phone ended the session";
  }
}

// The window that receives Ferrylink's notifications: shows progress on a
// terminal, answers overwrite questions and reports errors.
class Console {
 public:
  // terminal_ is read once, so progress lines are drawn only when stderr is a terminal; errors and
  // skip notes are printed either way.
  explicit Console(bool overwrite) : overwrite_(overwrite), terminal_(isatty(STDERR_FILENO)) {
    thread_ = std::thread([this] {
      // The 100 ms wait bound lets the loop notice stop_ even when no message arrives. After stop_
      // is set, drain() handles whatever is still queued, so late errors are not lost.
      while (!stop_) {
        for (const auto& m : queue_.wait(std::chrono::milliseconds(100))) handle(m);
      }
      for (const auto& m : queue_.drain()) handle(m);
    });
  }
  ~Console() {
    stop_ = true;
    thread_.join();
    // lineShown_ is only written by the thread, and join() comes first, so reading it here is
    // ordered after every write. The newline ends a progress line that was drawn with '\r' and no
    // line break.
    if (lineShown_) fputc('\n', stderr);
  }
  // Passed to every Ferrylink call, so all of their notifications land in queue_ and are handled
  // by the thread above.
  FeryWindow window() const { return queue_.handle(); }

 private:
  void handle(const platform::WindowMessage& m) {
    if (m.message == FERY_MSG_PROGRESS) {
      const auto* p = reinterpret_cast<const FeryProgress*>(m.wParam);
      // Every overwrite question is answered right here. Without --force the answer is no, and the
      // file is reported as skipped.
      if (p->code == FERY_PROGRESS_OVERWRITE) {
        if (!overwrite_)
          fprintf(stderr, "\nskipped %s: already on the phone (--force overwrites)\n",
                  printable(p->fileName).c_str());
        Fery_AnswerOverwrite(overwrite_ ? FERY_ANSWER_YES : FERY_ANSWER_NO);
      } else if (p->code == FERY_PROGRESS_RUNNING && terminal_) {
        // Example: jobDone 512, jobTotal 2048 gives 25%. A job total of zero shows 100% rather
        // than dividing by zero.
        int percent = p->jobTotal ? static_cast<int>(p->jobDone * 100 / p->jobTotal) : 100;
        // "\r" redraws the same line each time. %-40.40s pads or cuts the file name to exactly 40
        // columns, so a shorter name fully covers a longer one from before.
        fprintf(stderr, "\r[%d/%d] %-40.40s %3d%%", p->fileIndex, p->fileCount,
                printable(fs::path(p->fileName).filename().string()).c_str(), percent);
        lineShown_ = true;
      }
    } else if (m.message == FERY_MSG_NOTICE) {
      fprintf(stderr, "\norin-phone: %s\n",
              describeNotice(reinterpret_cast<const char*>(m.wParam),
                             reinterpret_cast<const FeryNotice*>(m.lParam))
                  .c_str());
    } else if (m.message == FERY_MSG_AGENT) {
      fprintf(stderr, "\norin-phone: %s\n", agentReason(m.wParam).c_str());
    }
  }

  bool overwrite_;
  bool terminal_;
  bool lineShown_ = false;
  platform::MessageQueue queue_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string fileList(const std::vector<std::string>& paths) {
  std::string list;
  // Each path ends in its own NUL, and one more NUL closes the list. For {"a","b"} the result is
  // "a\0b\0\0". The returned std::string keeps the embedded NULs, so c_str() passes the whole
  // list.
  for (const auto& p : paths) list += p + '\0';
  return list + '\0';
}

fs::path mirrorRoot() { return platform::homeDir() / "orin-phone" / "orin3g"; }

int fail(const std::string& text, int code = kExitFailed) {
  fprintf(stderr, "orin-phone: %s\n", text.c_str());
  return code;
}

// A phone session for one command.
class Session {
 public:
  // Mirror directories are created before Fery_Initalize is handed the mirror root; a creation
  // error is ignored here.
  Session(const PhonePort& phone, FeryWindow window) : window_(window) {
    std::error_code ec;
    fs::create_directories(mirrorRoot(), ec);
    Fery_Initalize(window, mirrorRoot().c_str());
    char model[FERY_TEXT_MAX] = {};
    connected_ = Fery_Connect(phone.port, model, window, phone.transport) != 0;
    // When the connection fails, the destructor skips Fery_Disconnect, and no external memory is
    // looked up.
    if (!connected_) return;
    char external[FERY_TEXT_MAX] = {};
    Fery_GetExtraMemoryName(external);
    external_ = external;
    // An external memory's Sounds folder is registered only when the phone reports a name.
    // memoryMirror(true) relies on that name, so runSession refuses --external when it is empty.
    if (!external_.empty()) Fery_AddFolderInfo((external_ + "/Sounds").c_str());
  }
  ~Session() {
    if (connected_) Fery_Disconnect();
  }
  bool connected() const { return connected_; }
  const std::string& externalName() const { return external_; }
  fs::path memoryMirror(bool external) const {
    // Internal songs map to <root>/Sounds, external ones to <root>/<external name>/Sounds.
    return external ? mirrorRoot() / external_ / "Sounds" : mirrorRoot() / "Sounds";
  }
  FeryWindow window() const { return window_; }

 private:
  FeryWindow window_;
  bool connected_ = false;
  std::string external_;
};

std::vector<fs::path> songsBelow(const fs::path& folder) {
  std::vector<fs::path> songs;
  std::error_code ec;
  // An iteration error ends the walk silently, and the files found so far are returned. Sorting
  // gives a stable listing order.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) songs.push_back(it->path());
  std::sort(songs.begin(), songs.end());
  return songs;
}

int listSongs(const Session& session, bool external) {
  // The listing is read from the local mirror folder for the chosen memory, after the song list is
  // fetched successfully.
  if (!Fery_GetAllSoundFiles(session.window())) return fail("cannot read the phone's song list");
  fs::path folder = session.memoryMirror(external);
  for (const fs::path& song : songsBelow(folder)) {
    char title[FERY_TEXT_MAX] = {}, artist[FERY_TEXT_MAX] = {}, album[FERY_TEXT_MAX] = {},
         genre[FERY_TEXT_MAX] = {};
    int32_t ms = 0;
    Fery_GetSoundFileTag(song.c_str(), "", title, artist, album, genre, &ms);
    std::error_code ec;
    // Example: ms 185000 prints 03:05. Minutes are not capped at 59, and sizes are those of the
    // mirror files.
    printf("%12llu  %02d:%02d  %s", static_cast<unsigned long long>(fs::file_size(song, ec)),
           ms / 60000, (ms / 1000) % 60, printable(fs::relative(song, folder).string()).c_str());
    if (*title || *artist)
      printf("  [%s - %s]", printable(artist).c_str(), printable(title).c_str());
    printf("\n");
  }
  return kExitOk;
}

int putSongs(const Session& session, const Command& command) {
  if (command.args.empty()) return fail("put needs files", kExitUsage);
  // Every file is checked before anything is sent, so one missing name copies nothing.
  for (const auto& file : command.args)
    if (!fs::is_regular_file(file)) return fail("no such file: " + file);
  std::string list = fileList(command.args);
  std::string mirror = session.memoryMirror(command.external).string();
  return Fery_SendToPhone(list.c_str(), mirror.c_str(), 0, session.window())
             ? kExitOk
             : fail("copying to the phone failed");
}

// Mirror paths of phone song names; empty with a message when one is unknown.
std::optional<std::vector<std::string>> mirrorPaths(const Session& session,
                                                    const Command& command) {
  if (command.args.empty()) {
    fail(command.name + " needs song names", kExitUsage);
    return std::nullopt;
  }
  if (!Fery_GetAllSoundFiles(session.window())) {
    fail("cannot read the phone's song list");
    return std::nullopt;
  }
  std::vector<std::string> paths;
  fs::path folder = session.memoryMirror(command.external);
  for (const auto& name : command.args) {
    // Names are resolved inside the memory's mirror folder. For example, "../x" normalises to a
    // path outside it, its relative path starts with "..", and it is rejected, as is any name
    // without a matching mirror file.
    fs::path path = (folder / name).lexically_normal();
    auto relative = path.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == ".." || !fs::is_regular_file(path)) {
      fail("no such song on the phone: " + name);
      // The first bad name ends the whole command, so get and rm never act on part of the list.
      return std::nullopt;
    }
    paths.push_back(path.string());
  }
  return paths;
}

int getSongs(const Session& session, const Command& command) {
  // --to is checked before the phone's song list is fetched.
  if (command.to.empty()) return fail("get needs --to DIR", kExitUsage);
  if (!fs::is_directory(command.to)) return fail("no such folder: " + command.to);
  auto paths = mirrorPaths(session, command);
  if (!paths) return kExitFailed;
  std::string list = fileList(*paths);
  return Fery_SendToPC(list.c_str(), command.to.c_str(), session.window())
             ? kExitOk
             : fail("copying from the phone failed");
}

int removeSongs(const Session& session, const Command& command) {
  auto paths = mirrorPaths(session, command);
  if (!paths) return kExitFailed;
  std::string list = fileList(*paths);
  return Fery_DeletePhoneFile(list.c_str(), session.window()) ? kExitOk : fail("deleting failed");
}

int listPlaylists(const Session& session) {
  int32_t count = 0, maximum = 0;
  if (!Fery_GetPlayListInfo(session.window(), &count, &maximum))
    return fail("cannot read the playlists");
  std::vector<FeryName> names(static_cast<size_t>(count));
  // With zero playlists there is no second call; the "0 of at most" summary still prints.
  if (count > 0 && !Fery_GetPlayList(session.window(), 0, count, names.data()))
    return fail("cannot read the playlists");
  for (const FeryName& name : names) printf("%s\n", printable(name.text).c_str());
  printf("%d of at most %d playlists\n", count, maximum);
  return kExitOk;
}

int showSpace(const Session& session) {
  // A zero total is treated as a failed read for that memory.
  auto show = [&](const char* label, bool external) {
    std::string mirror = session.memoryMirror(external).string();
    uint64_t total = Fery_GetTotalSpace64(mirror.c_str(), session.window());
    uint64_t free = Fery_UpdateFreeSize64(mirror.c_str(), session.window());
    printf("%-10s total %llu bytes, free %llu bytes\n", label,
           static_cast<unsigned long long>(total), static_cast<unsigned long long>(free));
    return total != 0;
  };
  bool ok = show("internal", false);
  // show() runs before && ok, so the external line still prints when the internal read failed.
  if (!session.externalName().empty()) ok = show(session.externalName().c_str(), true) && ok;
  return ok ? kExitOk : fail("cannot read the memory sizes");
}

// --- search ---------------------------------------------------------------

void appendFound(void* context, const ConnCommData* record) {
  // context is the std::vector<ConnCommData> passed in the ConnDeviceList in runSearch; each
  // reported record is copied into it.
  static_cast<std::vector<ConnCommData>*>(context)->push_back(*record);
}

bool recordConnection(const LinkCoreLibrary& linkCore, const ConnCommData& found) {
  auto write = reinterpret_cast<PFN_Conn_WriteConnData>(linkCore.entry("Conn_WriteConnData"));
  if (!write) return false;
  int32_t transport = found.transport;
  // A record without a transport gets one from its device name: "BlueTooth" (any case) gives 13,
  // anything else 11. These are the same codes locatePhone uses for --port with and without
  // --bluetooth.
  if (transport == 0) transport = strcasecmp(found.device, "BlueTooth") == 0 ? 13 : 11;
  write(found.phone, CONN_KEY_PHONE);
  write(found.port, CONN_KEY_PORT);
  write(found.device, CONN_KEY_DEVICE);
  write(std::to_string(transport).c_str(), CONN_KEY_TRANS);
  write(found.imei, CONN_KEY_IMEI);
  // The modem key is written only when the found record has a modem port.
  if (found.modem[0]) write(found.modem, CONN_KEY_MODEM);
  return true;
}

}  // namespace

int runSearch(const Command& command) {
  LinkCoreLibrary linkCore;
  if (!linkCore.loaded()) return fail(linkCore.error(), kExitNoPhone);
  auto search =
      reinterpret_cast<PFN_Conn_SelectDeviceEnable>(linkCore.entry("Conn_SelectDeviceEnable"));
  if (!search) return fail("LinkCore lacks Conn_SelectDeviceEnable", kExitNoPhone);
  std::vector<int> kinds;
  // With neither --usb nor --bluetooth, both kinds are searched; with one flag, only that kind;
  // with both, both. Example: --bluetooth alone leaves kinds = {BLUETOOTH}.
  if (command.usb || !command.bluetooth) kinds.push_back(CONN_KIND_USB);
  if (command.bluetooth || !command.usb) kinds.push_back(CONN_KIND_BLUETOOTH);
  std::vector<ConnCommData> found;
  ConnDeviceList list{&found, appendFound};
  for (int kind : kinds) search(kind, &list);
  for (const ConnCommData& r : found)
    printf("%-8s %-10s %-20s IMEI %s%s%s\n", r.port, r.device, printable(r.phone).c_str(),
           printable(r.imei).c_str(), r.modem[0] ? "  modem " : "", r.modem);
  if (found.empty()) return fail("no phone found", kExitNoPhone);
  // Only the first phone found, in search order, is recorded; USB results come before Bluetooth
  // ones.
  if (command.record) {
    if (!recordConnection(linkCore, found.front())) return fail("cannot record the connection");
    printf("recorded %s on %s\n", printable(found.front().phone).c_str(), found.front().port);
  }
  return kExitOk;
}

int runIdentify(const Command&) {
  std::string error;
  auto record = recordedConnection(error);
  if (!record) return fail(error, kExitNoPhone);
  printf("model:     %s\nIMEI:      %s\ndevice:    %s\nport:      %s\n",
         printable(record->phone).c_str(), printable(record->imei).c_str(),
         printable(record->device).c_str(), record->port);
  if (record->modem[0]) printf("modem:     %s\n", record->modem);
  printf("transport: %d\n", record->transport);
  return kExitOk;
}

int runSession(const Command& command) {
  std::string error;
  auto phone = locatePhone(command.port, command.bluetooth, error);
  if (!phone) return fail(error, kExitNoPhone);
  // The console is declared before the session, so the session is destroyed first: Fery_Disconnect
  // runs while the console thread is still handling messages.
  Console console(command.force);
  Session session(*phone, console.window());
  if (!session.connected())
    return fail("no phone answers on COM" + std::to_string(phone->port), kExitNoPhone);
  if (command.external && session.externalName().empty())
    return fail("the phone has no external memory");
  if (command.name == "ls") return listSongs(session, command.external);
  if (command.name == "put") return putSongs(session, command);
  if (command.name == "get") return getSongs(session, command);
  if (command.name == "rm") return removeSongs(session, command);
  if (command.name == "playlists") return listPlaylists(session);
  // Any other name reaching this point is "space", since main sends only the six session names
  // here.
  return showSpace(session);
}

}  // namespace orin::tools
