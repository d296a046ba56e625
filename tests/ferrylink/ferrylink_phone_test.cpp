// Ferrylink against the virtual phone over pseudo-terminals.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>

#include "Ferrylink.h"
#include "orin/platform/window.h"
#include "song_files.h"
#include "virtual_phone_fixture.h"

namespace {

namespace fs = std::filesystem;
using orin::platform::MessageQueue;
using orin::platform::WindowMessage;
using orin::test::readFile;
using orin::test::SongSpec;
using orin::test::writeSong;

// Link kinds passed as the last argument of Fery_Connect and Fery_VAULTKEEP_Connect; with the
// Bluetooth one the library switches the phone's one port over and back, as the Bluetooth test
// shows.
constexpr int32_t kUsb = 11;
constexpr int32_t kBluetooth = 13;
// An "answer" for the Window: cancel the job instead of answering.
constexpr int32_t kCancelInstead = -1;

// Builds the NUL-separated list the library reads, for example {"a", "b"} gives "a\0b\0\0", five
// bytes; std::string keeps the embedded NULs.
std::string fileList(const std::vector<fs::path>& files) {
  std::string list;
  for (const auto& f : files) list += f.string() + '\0';
  return list + '\0';
}

// Files (not folders) below a folder, relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
  // Keyed by generic_string, so every expected set can be written with forward slashes on any
  // platform.
  std::set<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) files.insert(fs::relative(item.path(), folder).generic_string());
  return files;
}

// Answers overwrite questions from a queue of answers and keeps every
// progress record it sees.
class Window {
 public:
  // The thread polls the queue every 50 ms until stop_ is set; answers are used from the front,
  // one for each overwrite question.
  explicit Window(std::vector<int32_t> answers = {}) : answers_(std::move(answers)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        for (const WindowMessage& m : queue_.wait(std::chrono::milliseconds(50))) handle(m);
      }
    });
  }
  // Messages that arrive after stop_ is set are never handled; the join must finish before members
  // are destroyed.
  ~Window() {
    stop_ = true;
    thread_.join();
  }
  // The handle given to the library; its messages reach handle() on the window's own thread.
  FeryWindow handle() const { return queue_.handle(); }
  // The progress records once the job's last one has arrived.
  std::vector<FeryProgress> progress() {
    std::unique_lock lock(mutex_);
    // Waits at most 5 s for a DONE record and returns whatever has arrived even on timeout, so the
    // callers' checks then fail on the contents instead of hanging.
    arrived_.wait_for(lock, std::chrono::seconds(5), [this] {
      return !progress_.empty() && progress_.back().code == FERY_PROGRESS_DONE;
    });
    return progress_;
  }
  std::vector<WindowMessage> messages() {
    // Returns a copy made under the lock, so callers can iterate while the thread keeps appending.
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Whether a notice of this language text came whose record passes `matches`.
  bool noticed(const std::string& textName, const std::function<bool(const FeryNotice&)>& matches) {
    // wParam carries the text name as a C string and lParam the FeryNotice record; comparing the
    // char pointer with a std::string compares the text.
    for (const WindowMessage& m : messages()) {
      if (m.message != FERY_MSG_NOTICE) continue;
      if (reinterpret_cast<const char*>(m.wParam) == textName &&
          matches(*reinterpret_cast<const FeryNotice*>(m.lParam)))
        return true;
    }
    return false;
  }
  // The action runs once, on the first RUNNING record that shows bytes of a file done, so a cancel
  // lands in the middle of a copy.
  void onFirstProgress(std::function<void()> action) { onProgress_ = std::move(action); }

 private:
  // Runs on the window thread; every message is recorded, and only progress records go further.
  void handle(const WindowMessage& m) {
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(m);
      if (m.message != FERY_MSG_PROGRESS) return;
      // The record is copied by value, so the stored list does not depend on the library's storage
      // staying alive.
      const auto* record = reinterpret_cast<const FeryProgress*>(m.wParam);
      progress_.push_back(*record);
      arrived_.notify_all();
      if (record->code == FERY_PROGRESS_RUNNING && record->fileDone > 0 && onProgress_) {
        // Moved out and cleared under the lock so the action runs only once; it runs after the
        // lock is released.
        action = std::move(onProgress_);
        onProgress_ = nullptr;
      }
      if (record->code == FERY_PROGRESS_OVERWRITE) {
        // With the answers used up, every further question is answered NO; kCancelInstead cancels
        // the job instead of answering.
        int32_t answer = answers_.empty() ? FERY_ANSWER_NO : answers_.front();
        if (!answers_.empty()) answers_.erase(answers_.begin());
        if (answer == kCancelInstead)
          Fery_TransferCancle();
        else
          Fery_AnswerOverwrite(answer);
      }
    }
    // Run outside the lock, so a call into the library made from here does not hold the mutex
    // while the library works.
    if (action) action();
  }

  MessageQueue queue_;
  // Guards answers_, progress_, messages_ and onProgress_, which the window thread and the test
  // thread share.
  std::mutex mutex_;
  // Signalled on every progress record, so progress() can wake as soon as the DONE record arrives.
  std::condition_variable arrived_;
  std::vector<int32_t> answers_;
  std::vector<FeryProgress> progress_;
  std::vector<WindowMessage> messages_;
  std::function<void()> onProgress_;
  // Read by the window thread on each poll and set by the destructor.
  std::atomic<bool> stop_{false};
  // Declared last; the constructor starts it only once every member it reads exists.
  std::thread thread_;
};

class FerrylinkPhoneTest : public orin::test::PhoneStoreTest {
 protected:
  // Ends any session a test left open, so the next test starts without one.
  ~FerrylinkPhoneTest() override { Fery_Disconnect(); }

  // Starts the phone and connects; the model name.
  std::string connect(std::vector<std::string> extra = {}) {
    // The extra arguments go to the virtual phone, for example a capacity, a model name or a
    // fault.
    int port = startPhone(std::move(extra));
    EXPECT_GT(port, 0);
    // agent_ receives the link notices, such as the line being lost.
    Fery_Initalize(agent_.handle(), mirrorRoot().string().c_str());
    char model[FERY_TEXT_MAX] = {};
    EXPECT_EQ(Fery_Connect(port, model, agent_.handle(), kUsb), 1);
    // The model buffer is NUL-terminated, so it converts straight to the returned string.
    return model;
  }
  // The mirror folder of the phone's internal memory, used as the target of every send to the
  // phone.
  std::string internal() const { return (mirrorRoot() / "Sounds").string(); }
  // Whether the window given at Fery_Initalize got 0x87BB with this reason.
  bool agentTold(uintptr_t reason) {
    // Line loss is noticed asynchronously, so this polls every 20 ms for up to 30 s before giving
    // up.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const WindowMessage& m : agent_.messages())
        if (m.message == FERY_MSG_AGENT && m.wParam == reason) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  Window agent_;
};

TEST_F(FerrylinkPhoneTest, ConnectsAndMirrorsEverySongWithItsTagAndTrueSize) {
  writeSong(storeDir() / "Sounds" / "one.mp3", {"One", "Ann", "First", "Pop", 40});
  writeSong(storeDir() / "Sounds" / "live" / "two.mp3", {"Two", "Bob", "Second", "Rock", 80});
  // The card song has a non-ASCII artist, to check that tag text comes through unchanged.
  writeSong(storeDir() / "Card" / "Sounds" / "three.mp3", {"Drei", "Çé", "Third", "Jazz", 20});
  EXPECT_EQ(
      connect({"--external", "Card", "--model", "TAVO X9", "--external-capacity", "6442450944"}),
      "TAVO X9");
  // Pre-filled with "junk", so the checks below prove each call overwrote the buffer.
  char name[FERY_TEXT_MAX] = "junk";
  Fery_GetModelName(name);
  EXPECT_STREQ(name, "TAVO X9");
  Fery_GetExtraMemoryName(name);
  EXPECT_STREQ(name, "Card");
  // A backslash separator is accepted here; the expected mirror set below includes the card song.
  ASSERT_EQ(Fery_AddFolderInfo("Card\\Sounds"), 1);
  ASSERT_EQ(Fery_GetAllSoundFiles(agent_.handle()), 1);

  EXPECT_EQ(
      filesBelow(mirrorRoot()),
      (std::set<std::string>{"Sounds/one.mp3", "Sounds/live/two.mp3", "Card/Sounds/three.mp3"}));
  // The mirror file keeps the phone file's true size, not a placeholder size.
  EXPECT_EQ(fs::file_size(mirrorRoot() / "Sounds/live/two.mp3"),
            fs::file_size(storeDir() / "Sounds/live/two.mp3"));
  char title[FERY_TEXT_MAX], artist[FERY_TEXT_MAX], album[FERY_TEXT_MAX], genre[FERY_TEXT_MAX];
  int32_t ms = 0;
  std::string three = (mirrorRoot() / "Card" / "Sounds" / "three.mp3").string();
  ASSERT_EQ(Fery_GetSoundFileTag(three.c_str(), "", title, artist, album, genre, &ms), 1);
  EXPECT_STREQ(title, "Drei");
  EXPECT_STREQ(artist, "Çé");
  EXPECT_STREQ(genre, "Jazz");
  // The duration read from the tag may differ from the song's nominal length by up to 30 ms.
  EXPECT_NEAR(ms, orin::test::songMilliseconds(20), 30);

  std::string card = (mirrorRoot() / "Card" / "Sounds").string();
  // 6442450944 is above 0xFFFFFFFF (4294967295), so the 32-bit call is capped at that maximum
  // while the 64-bit one returns the full value.
  EXPECT_EQ(Fery_GetTotalSpace64(card.c_str(), 0), 6442450944ull);
  EXPECT_EQ(Fery_GetTotalSpace(card.c_str(), 0), 0xFFFFFFFFu);
  uint64_t used = fs::file_size(storeDir() / "Card/Sounds/three.mp3");
  // Free room is the card capacity minus the bytes of three.mp3, the card's only song.
  EXPECT_EQ(Fery_UpdateFreeSize64(card.c_str(), 0), 6442450944ull - used);
  // A folder outside the mirror root gives 0.
  EXPECT_EQ(Fery_GetTotalSpace("/not/a/mirror", 0), 0u);
}

TEST_F(FerrylinkPhoneTest, WithoutAMediaIndexSongsAreMirroredFromListingsAndTheirHeads) {
  writeSong(storeDir() / "Sounds" / "one.mp3", {"One", "Ann", "First", "Pop", 400});
  writeSong(storeDir() / "Sounds" / "deep" / "two.mp3", {"Two", "Bob", "Second", "Rock", 20});
  // With the noindex fault the phone has no media index, so folder listings and the head of each
  // file must give the same mirror.
  connect({"--fault", "noindex"});
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(filesBelow(mirrorRoot()),
            (std::set<std::string>{"Sounds/one.mp3", "Sounds/deep/two.mp3"}));
  fs::path one = mirrorRoot() / "Sounds" / "one.mp3";
  // Even built from listings, the mirror file has the phone file's full size.
  EXPECT_EQ(fs::file_size(one), fs::file_size(storeDir() / "Sounds" / "one.mp3"));
  char title[FERY_TEXT_MAX], artist[FERY_TEXT_MAX], album[FERY_TEXT_MAX], genre[FERY_TEXT_MAX];
  int32_t ms = 0;
  ASSERT_EQ(Fery_GetSoundFileTag(one.c_str(), "", title, artist, album, genre, &ms), 1);
  EXPECT_STREQ(title, "One");
  EXPECT_STREQ(album, "First");
  // The longer song is allowed 50 ms of difference in its read duration.
  EXPECT_NEAR(ms, orin::test::songMilliseconds(400), 50);
}

TEST_F(FerrylinkPhoneTest, SendsBothWaysWithProgressAndOverwriteAnswers) {
  writeSong(storeDir() / "Sounds" / "old.mp3", {"Old", "", "", "", 10});
  connect();
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  fs::path pc = home().path() / "pc";
  writeSong(pc / "old.mp3", {"New", "Ann", "", "", 30});
  writeSong(pc / "fresh.mp3", {"Fresh", "", "", "", 200});
  std::string list = fileList({pc / "old.mp3", pc / "fresh.mp3"});
  {
    // Only old.mp3 already exists on the phone, so exactly one overwrite question comes, and it is
    // answered NO.
    Window window({FERY_ANSWER_NO});
    EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 1);
    auto progress = window.progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [](auto& p) { return p.code == FERY_PROGRESS_OVERWRITE; }),
              1);
    const FeryProgress& last = progress.back();
    EXPECT_EQ(last.code, FERY_PROGRESS_DONE);
    EXPECT_EQ(last.result, 1);
    // fileCount still counts both listed files, and jobDone reaches jobTotal although the NO left
    // old.mp3 unsent.
    EXPECT_EQ(last.fileCount, 2);
    EXPECT_EQ(last.jobDone, last.jobTotal);
  }
  // The NO kept the phone's old song unchanged.
  EXPECT_NE(readFile((storeDir() / "Sounds/old.mp3").string()),
            readFile((pc / "old.mp3").string()));
  EXPECT_EQ(readFile((storeDir() / "Sounds/fresh.mp3").string()),
            readFile((pc / "fresh.mp3").string()));
  {
    // YES_TO_ALL replaces old.mp3; the Window is destroyed only after the send has returned.
    Window window({FERY_ANSWER_YES_TO_ALL});
    EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 1);
  }
  EXPECT_EQ(readFile((storeDir() / "Sounds/old.mp3").string()),
            readFile((pc / "old.mp3").string()));

  fs::path upload = home().path() / "upload";
  fs::create_directories(upload);
  // Files are copied to the PC by their mirror paths, which name the songs on the phone.
  std::string back =
      fileList({mirrorRoot() / "Sounds" / "fresh.mp3", mirrorRoot() / "Sounds" / "old.mp3"});
  Window window;
  ASSERT_EQ(Fery_SendToPC(back.c_str(), upload.string().c_str(), window.handle()), 1);
  EXPECT_EQ(readFile((upload / "fresh.mp3").string()), readFile((pc / "fresh.mp3").string()));
  EXPECT_EQ(readFile((upload / "old.mp3").string()), readFile((pc / "old.mp3").string()));
  // Only the two songs appear in upload, no leftover from the copy.
  EXPECT_EQ(filesBelow(upload).size(), 2u);
}

// The missing first file fails the job, but the two later files are still handled: a/dup.mp3 is
// sent, and b/dup.mp3, same name, raises the only question.
TEST_F(FerrylinkPhoneTest, AnUnreadableFileFailsTheJobAndASecondFileOfTheSameNameAsks) {
  connect();
  fs::path pc = home().path() / "pc";
  writeSong(pc / "a" / "dup.mp3", {"First", "", "", "", 10});
  writeSong(pc / "b" / "dup.mp3", {"Second", "", "", "", 20});
  fs::path missing = pc / "missing.mp3";
  Window window({FERY_ANSWER_NO});
  std::string list = fileList({missing, pc / "a" / "dup.mp3", pc / "b" / "dup.mp3"});
  // The job returns 0 because one file could not be opened.
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 0);
  auto progress = window.progress();
  EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                          [](auto& p) { return p.code == FERY_PROGRESS_OVERWRITE; }),
            1);
  EXPECT_TRUE(window.noticed("IDS_FM_ERROR_FILE_OPEN", [&](const FeryNotice& notice) {
    // The notice's first text is the path that could not be opened.
    return notice.text1 == missing.string();
  }));
  // The NO answer left the first dup.mp3 on the phone.
  EXPECT_TRUE(readFile((storeDir() / "Sounds/dup.mp3").string()) ==
              readFile((pc / "a" / "dup.mp3").string()));
}

TEST_F(FerrylinkPhoneTest, AFullMemoryRefusesTheSongAndSaysSo) {
  // A capacity of 50000 bytes cannot take a song of about 167 KB.
  connect({"--capacity", "50000"});
  fs::path pc = home().path() / "pc";
  writeSong(pc / "long.mp3", {"Long", "", "", "", 400});  // about 167 KB
  Window window;
  std::string list = fileList({pc / "long.mp3"});
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 0);
  window.progress();  // every notification of the job has arrived
  EXPECT_TRUE(window.noticed("IDS_FM_ERROR_MEMORY_FULL", [](const FeryNotice& notice) {
    // For kind VALUE1, value1 holds a C string, here the bare file name and not the whole path.
    return notice.kind == FERY_NOTICE_VALUE1 &&
           std::string(reinterpret_cast<const char*>(notice.value1)) == "long.mp3";
  }));
  // The refused song leaves no partial file on the phone.
  EXPECT_TRUE(filesBelow(storeDir() / "Sounds").empty());
}

TEST_F(FerrylinkPhoneTest, ReplacingASongCountsTheRoomOfTheOldOne) {
  fs::path pc = home().path() / "pc";
  writeSong(pc / "song.mp3", {"New", "", "", "", 30});
  writeSong(storeDir() / "Sounds" / "song.mp3", {"Old", "", "", "", 10});
  // Room for the new song only once the old one is gone.
  uint64_t capacity = fs::file_size(pc / "song.mp3");
  connect({"--capacity", std::to_string(capacity)});
  Window window({FERY_ANSWER_YES});
  std::string list = fileList({pc / "song.mp3"});
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 1);
  EXPECT_TRUE(readFile((storeDir() / "Sounds/song.mp3").string()) ==
              readFile((pc / "song.mp3").string()));
}

TEST_F(FerrylinkPhoneTest, CancelFromAnotherThreadLeavesNoHalfFileOnEitherSide) {
  // A slow phone (20 ms an answer) keeps each 2 MB copy running for a while.
  writeSong(storeDir() / "Sounds" / "big.mp3", {"Big", "", "", "", 0, 2 << 20});
  connect({"--fault", "slow:20"});
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  fs::path pc = home().path() / "pc";
  writeSong(pc / "large.mp3", {"Large", "", "", "", 0, 2 << 20});
  {
    Window window;
    // The cancel comes from the window thread while the send is still running on the test thread.
    window.onFirstProgress([] { Fery_TransferCancle(); });
    std::string list = fileList({pc / "large.mp3"});
    EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 0);
  }
  // The cancelled upload leaves no partial large.mp3 next to big.mp3.
  EXPECT_EQ(filesBelow(storeDir() / "Sounds"), std::set<std::string>{"big.mp3"});
  {
    Window window;
    window.onFirstProgress([] { Fery_TransferCancle(); });
    std::string list = fileList({mirrorRoot() / "Sounds" / "big.mp3"});
    EXPECT_EQ(Fery_SendToPC(list.c_str(), pc.string().c_str(), window.handle()), 0);
  }
  // The cancelled download leaves no partial big.mp3 next to large.mp3.
  EXPECT_EQ(filesBelow(pc), std::set<std::string>{"large.mp3"});
  EXPECT_GT(Fery_GetTotalSpace(internal().c_str(), 0), 0u);  // the session goes on
  // A cancel with no job running is accepted and returns 1.
  EXPECT_EQ(Fery_TransferCancle(), 1);
}

TEST_F(FerrylinkPhoneTest, ACancelBeforeTheWorkerEntersTheJobStillEndsIt) {
  connect();
  fs::path pc = home().path() / "pc";
  writeSong(pc / "song.mp3", {"Song", "", "", "", 10});
  std::string list = fileList({pc / "song.mp3"});
  // Issued before any job; the send below is the job it ends.
  Fery_TransferCancle();
  // Window 0 means the job posts no progress anywhere.
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, 0), 0);
  EXPECT_TRUE(filesBelow(storeDir() / "Sounds").empty());
  // The cancel ended that job only; the next one and other calls run.
  EXPECT_EQ(Fery_GetAllSoundFiles(0), 1);
  // The same send now succeeds, so the earlier cancel was used up by one job.
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, 0), 1);
  EXPECT_EQ(filesBelow(storeDir() / "Sounds"), std::set<std::string>{"song.mp3"});
}

TEST_F(FerrylinkPhoneTest, ACancelReleasesAnUnansweredOverwriteQuestion) {
  writeSong(storeDir() / "Sounds" / "song.mp3", {"Old", "", "", "", 10});
  connect();
  fs::path pc = home().path() / "pc";
  writeSong(pc / "song.mp3", {"New", "", "", "", 20});
  // The window cancels instead of answering, which must release the worker waiting for the answer.
  Window window({kCancelInstead});
  std::string list = fileList({pc / "song.mp3"});
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, window.handle()), 0);
  auto progress = window.progress();
  ASSERT_FALSE(progress.empty());
  // The cancelled job ends with result 0, and the phone keeps its old song.
  EXPECT_EQ(progress.back().result, 0);
  EXPECT_NE(readFile((storeDir() / "Sounds/song.mp3").string()),
            readFile((pc / "song.mp3").string()));
}

TEST_F(FerrylinkPhoneTest, AnIdleUnplugEndsTheSessionAndTellsTheAgent) {
  connect();
  // Unplugged with no job running, so only the background link watch can notice.
  stopPhone();
  EXPECT_TRUE(agentTold(FERY_AGENT_LINE_LOST));
  EXPECT_EQ(Fery_GetTotalSpace(internal().c_str(), 0), 0u);
  int told = 0;
  // Counts agent messages of every reason, so a second notice of any kind would fail the test.
  for (const WindowMessage& m : agent_.messages()) told += m.message == FERY_MSG_AGENT;
  EXPECT_EQ(told, 1);
}

// Reads a notice as the music manager's handler does: the text name from
// wParam, the placeholders' values from the record by its kind.
struct ReadNotice {
  std::string textName;
  // A bit mask: readNotices tests it with & against the kinds that carry value1.
  int32_t kind;
  std::string value1;
};
// Each notice is read from the message alone: wParam is the text name, lParam the record, and
// value1 is read as a string only for the three kinds that carry it.
std::vector<ReadNotice> readNotices(const std::vector<WindowMessage>& messages) {
  std::vector<ReadNotice> notices;
  for (const WindowMessage& m : messages) {
    if (m.message != FERY_MSG_NOTICE) continue;
    const auto* record = reinterpret_cast<const FeryNotice*>(m.lParam);
    ReadNotice notice{reinterpret_cast<const char*>(m.wParam), record->kind, {}};
    if (record->kind & (FERY_NOTICE_VALUE1 | FERY_NOTICE_V1_V2 | FERY_NOTICE_V1_NUMBER))
      notice.value1 = reinterpret_cast<const char*>(record->value1);
    notices.push_back(notice);
  }
  return notices;
}

// The record pointers must stay readable after the job has ended and the session is closed.
TEST_F(FerrylinkPhoneTest, NoticeRecordsStayReadableAfterTheJobAndTheSessionEnd) {
  connect();
  fs::path missing = home().path() / "pc" / "missing.mp3";
  std::string list = fileList({missing});
  MessageQueue queue;  // read only after the session has ended
  EXPECT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, queue.handle()), 0);
  // Disconnected before the queue is read, so the notice is read only after the session's end.
  Fery_Disconnect();
  auto notices = readNotices(queue.drain());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].textName, "IDS_FM_ERROR_FILE_OPEN");
  EXPECT_EQ(notices[0].kind, FERY_NOTICE_VALUE1);
  EXPECT_EQ(notices[0].value1, missing.string());
}

// AddSoundFileArray registers tags for a sent song only when the given size matches the file that
// was sent.
TEST_F(FerrylinkPhoneTest, ASentSongIsRegisteredWithItsTagsOnlyAtTheSizeThatWasSent) {
  connect();
  fs::path pc = home().path() / "pc";
  writeSong(pc / "sent.mp3", {"Sent", "", "", "", 30});
  std::string list = fileList({pc / "sent.mp3"});
  ASSERT_EQ(Fery_SendToPhone(list.c_str(), internal().c_str(), 0, 0), 1);
  fs::path mirror = mirrorRoot() / "Sounds" / "sent.mp3";
  uint64_t size = fs::file_size(pc / "sent.mp3");
  EXPECT_EQ(
      Fery_AddSoundFileArray(mirror.c_str(), "Title", "Artist", "Album", "Genre", 1234, size + 1),
      0);
  // The refused call did not change the mirror file.
  EXPECT_EQ(fs::file_size(mirror), size);
  ASSERT_EQ(Fery_AddSoundFileArray(mirror.c_str(), "Title", "Artist", "Album", "Genre", 1234, size),
            1);
  // Registering adds no second mirror file.
  EXPECT_EQ(filesBelow(mirrorRoot()), std::set<std::string>{"Sounds/sent.mp3"});
  EXPECT_EQ(fs::file_size(mirror), size);
  char title[FERY_TEXT_MAX], artist[FERY_TEXT_MAX], album[FERY_TEXT_MAX], genre[FERY_TEXT_MAX];
  int32_t ms = 0;
  ASSERT_EQ(Fery_GetSoundFileTag(mirror.c_str(), "", title, artist, album, genre, &ms), 1);
  EXPECT_STREQ(title, "Title");
  EXPECT_STREQ(genre, "Genre");
  // The duration comes back exactly as given, not read from the file.
  EXPECT_EQ(ms, 1234);
}

TEST_F(FerrylinkPhoneTest, DeletesPhoneSongsAndTheirMirrors) {
  writeSong(storeDir() / "Sounds" / "a.mp3", {"A", "", "", "", 5});
  writeSong(storeDir() / "Sounds" / "b.mp3", {"B", "", "", "", 5});
  connect();
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  std::string list = fileList({mirrorRoot() / "Sounds" / "a.mp3"});
  // The list names the phone file by its mirror path; both the phone file and its mirror go.
  EXPECT_EQ(Fery_DeletePhoneFile(list.c_str(), 0), 1);
  EXPECT_EQ(filesBelow(storeDir() / "Sounds"), std::set<std::string>{"b.mp3"});
  EXPECT_EQ(filesBelow(mirrorRoot() / "Sounds"), std::set<std::string>{"b.mp3"});
  // Deleting the same file again fails, and so does a path outside the mirror root.
  EXPECT_EQ(Fery_DeletePhoneFile(list.c_str(), 0), 0);  // already gone
  std::string outside = fileList({home().path() / "elsewhere.mp3"});
  EXPECT_EQ(Fery_DeletePhoneFile(outside.c_str(), 0), 0);
}

TEST_F(FerrylinkPhoneTest, EveryPlaylistCall) {
  // --playlists 2 sets the phone's limit of playlists, reported as maximum.
  connect({"--playlists", "2"});
  fs::path folder = home().path() / "playlist";
  fs::create_directories(folder);
  int32_t count = -1, maximum = -1;
  ASSERT_EQ(Fery_GetPlayListInfo(0, &count, &maximum), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(maximum, 2);

  // Entries are separated by '>'; the phone stores the file's text as given, as the read-backs
  // below show.
  orin::test::writeFile((folder / "Mix.pls").string(), "/Sounds/a.mp3>C:/Card/Sounds/b.mp3>S\n");
  orin::test::writeFile((folder / "Empty.pls").string(), "\n");
  EXPECT_EQ(Fery_AddPlaylist((folder / "Mix.pls").c_str(), "Mix", 0), 1);
  EXPECT_EQ(Fery_AddPlaylist((folder / "Mix.pls").c_str(), "Mix", 0), 0);  // exists
  EXPECT_EQ(Fery_AddPlaylist((folder / "Mix.pls").c_str(), "", 0), 0);     // no name
  EXPECT_EQ(Fery_AddPlaylist((folder / "Empty.pls").c_str(), "Empty", 0), 1);
  EXPECT_EQ(Fery_AddPlaylist((folder / "Empty.pls").c_str(), "Third", 0), 0);  // limit of 2
  ASSERT_EQ(Fery_GetPlayListInfo(0, &count, &maximum), 1);
  EXPECT_EQ(count, 2);
  FeryName names[2];
  // From start 0, two names come back, Empty before Mix.
  ASSERT_EQ(Fery_GetPlayList(0, 0, 2, names), 1);
  EXPECT_STREQ(names[0].text, "Empty");
  EXPECT_STREQ(names[1].text, "Mix");
  // Starting at 1, two names would run past the two playlists, so the call fails.
  EXPECT_EQ(Fery_GetPlayList(0, 1, 2, names), 0);

  fs::path copy = folder / "copy.pls";
  std::string windowsStyle = folder.string() + "\\copy.pls";  // a Windows-style separator
  // The backslash path still lands on copy.pls in the folder.
  ASSERT_EQ(Fery_GetPlayListContents(windowsStyle.c_str(), "Mix", 0), 1);
  EXPECT_EQ(readFile(copy.string()), "/Sounds/a.mp3>C:/Card/Sounds/b.mp3>S\n");
  orin::test::writeFile((folder / "Mix.pls").string(), "/Sounds/c.mp3>C\n");
  // The local file was rewritten first, so the edit pushes its new contents to the phone.
  ASSERT_EQ(Fery_EditPlaylist((folder / "Mix.pls").c_str(), "Mix", 0), 1);
  ASSERT_EQ(Fery_GetPlayListContents(copy.c_str(), "Mix", 0), 1);
  EXPECT_EQ(readFile(copy.string()), "/Sounds/c.mp3>C\n");

  EXPECT_EQ(Fery_RenamePlaylist("Mix", "Empty", 0), 0);  // taken
  ASSERT_EQ(Fery_RenamePlaylist("Mix", "Party", 0), 1);
  // The rename moves the phone's file to the new name.
  EXPECT_EQ(readFile((storeDir() / "Playlists/Party.pls").string()), "/Sounds/c.mp3>C\n");
  EXPECT_FALSE(fs::exists(storeDir() / "Playlists/Mix.pls"));
  ASSERT_EQ(Fery_DeletePlaylist("Party", 0), 1);
  EXPECT_EQ(Fery_DeletePlaylist("Party", 0), 0);
  // A name containing ".." is refused.
  EXPECT_EQ(Fery_GetPlayListContents(copy.c_str(), "../Sounds/x", 0), 0);
  ASSERT_EQ(Fery_GetPlayListInfo(0, &count, &maximum), 1);
  // Only Empty is left after Party was deleted.
  EXPECT_EQ(count, 1);
}

TEST_F(FerrylinkPhoneTest, APlaylistFileWithAnUpperCaseExtensionIsOnePlaylist) {
  fs::create_directories(storeDir() / "Playlists");
  // Written with an upper-case .PLS before connecting, so the listing must treat it as the
  // playlist Road.
  orin::test::writeFile((storeDir() / "Playlists" / "Road.PLS").string(), "/Sounds/a.mp3>C\n");
  connect();
  int32_t count = 0, maximum = 0;
  ASSERT_EQ(Fery_GetPlayListInfo(0, &count, &maximum), 1);
  ASSERT_EQ(count, 1);
  FeryName name;
  ASSERT_EQ(Fery_GetPlayList(0, 0, 1, &name), 1);
  EXPECT_STREQ(name.text, "Road");
  fs::path local = home().path() / "Road.pls";
  ASSERT_EQ(Fery_GetPlayListContents(local.c_str(), "Road", 0), 1);
  EXPECT_EQ(readFile(local.string()), "/Sounds/a.mp3>C\n");
  ASSERT_EQ(Fery_RenamePlaylist("Road", "Trip", 0), 1);
  // After the rename only Trip.pls is left, written with a lower-case extension.
  EXPECT_EQ(filesBelow(storeDir() / "Playlists"), std::set<std::string>{"Trip.pls"});
}

// Null or bad arguments make each call return 0, except the three shown returning 1; the check at
// the end proves the session still works.
TEST_F(FerrylinkPhoneTest, MissingArgumentsFailWithoutHarmingTheSession) {
  writeSong(storeDir() / "Sounds" / "a.mp3", {"A", "", "", "", 5});
  connect();
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(Fery_GetSoundFileTag(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Fery_GetSoundFileTag((mirrorRoot() / "Sounds").c_str(), "", nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
            0);  // a folder is no song
  EXPECT_EQ(Fery_AddFolderInfo(nullptr), 0);
  EXPECT_EQ(Fery_GetTotalSpace(nullptr, 0), 0u);
  EXPECT_EQ(Fery_SendToPhone(nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(Fery_SendToPC(nullptr, nullptr, 0), 0);
  EXPECT_EQ(Fery_DeletePhoneFile(nullptr, 0), 0);
  EXPECT_EQ(Fery_AddSoundFileArray(nullptr, nullptr, nullptr, nullptr, nullptr, -5, 0), 0);
  EXPECT_EQ(Fery_GetPlayList(0, 0, 1, nullptr), 0);
  EXPECT_EQ(Fery_GetPlayList(0, -1, 0, nullptr), 0);
  EXPECT_EQ(Fery_GetPlayListContents(nullptr, nullptr, 0), 0);
  EXPECT_EQ(Fery_AddPlaylist(nullptr, nullptr, 0), 0);
  EXPECT_EQ(Fery_EditPlaylist(nullptr, "x", 0), 0);
  EXPECT_EQ(Fery_RenamePlaylist(nullptr, nullptr, 0), 0);
  EXPECT_EQ(Fery_DeletePlaylist(nullptr, 0), 0);
  EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass(nullptr), 0);
  // 7 is not an answer, and no question is waiting.
  EXPECT_EQ(Fery_AnswerOverwrite(7), 0);
  // Null output pointers are accepted here; the call still returns 1.
  EXPECT_EQ(Fery_GetPlayListInfo(0, nullptr, nullptr), 1);
  char name[FERY_TEXT_MAX];
  EXPECT_EQ(Fery_GetModelName(nullptr), 1);
  // This phone has no card, so the name comes back empty.
  EXPECT_EQ(Fery_GetExtraMemoryName(name), 1);
  EXPECT_STREQ(name, "");
  EXPECT_GT(Fery_GetTotalSpace(internal().c_str(), 0), 0u);  // the session goes on
}

TEST_F(FerrylinkPhoneTest, ABluetoothPhoneSwitchesItsOnlyPortToObexAndBack) {
  writeSong(storeDir() / "Sounds" / "bt.mp3", {"Air", "", "", "", 5});
  // The same port serves AT commands and, once switched, the file transfer.
  int port = startPhone({"--link", "bluetooth", "--code", "0000"});
  ASSERT_GT(port, 0);
  Fery_Initalize(0, mirrorRoot().string().c_str());
  // Two sessions in a row prove the port is switched back at each Disconnect.
  for (int session = 0; session < 2; ++session) {
    char model[FERY_TEXT_MAX] = {};
    ASSERT_EQ(Fery_Connect(port, model, 0, kBluetooth), 1) << session;
    EXPECT_STREQ(model, "TAVO M100");
    EXPECT_EQ(Fery_GetAllSoundFiles(0), 1);
    Fery_Disconnect();  // the port answers AT commands again
  }
  EXPECT_TRUE(fs::exists(mirrorRoot() / "Sounds" / "bt.mp3"));
  int32_t codeSet = 0;
  // The phone has a code set ("0000"), so codeSet becomes 1.
  ASSERT_EQ(Fery_VAULTKEEP_Connect(port, &codeSet, "", 0, kBluetooth), 1);
  EXPECT_EQ(codeSet, 1);
  EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass("0000"), 1);
  Fery_VAULTKEEP_Disconnect();
}

TEST_F(FerrylinkPhoneTest, SecurityCodeRightAndWrong) {
  int port = startPhone({"--code", "4321"});
  ASSERT_GT(port, 0);
  int32_t codeSet = -1;
  ASSERT_EQ(Fery_VAULTKEEP_Connect(port, &codeSet, "", 0, kUsb), 1);
  // A second connect on the same port succeeds only because the first freed it.
  ASSERT_EQ(Fery_VAULTKEEP_Connect(port, &codeSet, "", 0, kUsb), 1);  // again: the port is freed
  EXPECT_EQ(codeSet, 1);
  // A wrong code, an empty one and the right code with an extra digit are all refused.
  for (const char* wrong : {"1234", "", "43210"})
    EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass(wrong), 0) << wrong;
  EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass("4321"), 1);
  Fery_VAULTKEEP_Disconnect();
  EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass("4321"), 0);  // no session
}

// With no code on the phone, codeSet is 0 and any code is accepted.
TEST_F(FerrylinkPhoneTest, PhoneWithoutCodeAcceptsTheCheck) {
  int port = startPhone();
  int32_t codeSet = -1;
  ASSERT_EQ(Fery_VAULTKEEP_Connect(port, &codeSet, "", 0, kUsb), 1);
  EXPECT_EQ(codeSet, 0);
  EXPECT_EQ(Fery_VAULTKEEPTOOL_CheckPass("0000"), 1);
  Fery_VAULTKEEP_Disconnect();
}

TEST_F(FerrylinkPhoneTest, PhoneVanishingMidTransferEndsTheCallAndTellsTheWindow) {
  // The phone is pulled out halfway through its 20th answer.
  writeSong(storeDir() / "Sounds" / "big.mp3", {"Big", "", "", "", 0, 2 << 20});
  connect({"--fault", "vanish:20"});
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  fs::path pc = home().path() / "pc";
  fs::create_directories(pc);
  Window window;
  std::string list = fileList({mirrorRoot() / "Sounds" / "big.mp3"});
  // The phone is gone mid-copy, so the download fails and leaves no partial file in pc.
  EXPECT_EQ(Fery_SendToPC(list.c_str(), pc.string().c_str(), window.handle()), 0);
  EXPECT_TRUE(filesBelow(pc).empty());
  EXPECT_TRUE(agentTold(FERY_AGENT_LINE_LOST));
  // The lost line also ends the session, and the mirror keeps the song it had.
  EXPECT_EQ(Fery_GetTotalSpace(internal().c_str(), 0), 0u);  // the phone is gone
  EXPECT_EQ(filesBelow(mirrorRoot()), std::set<std::string>{"Sounds/big.mp3"});
}

TEST_F(FerrylinkPhoneTest, APhoneThatFallsSilentEndsTheCallAfterTheAnswerTimeOut) {
  connect({"--fault", "mute:2"});  // answers CONNECT and the capability object only
  EXPECT_EQ(Fery_GetAllSoundFiles(0), 0);
  // The silent phone is reported to the agent with the SILENT reason, and the session ends.
  EXPECT_TRUE(agentTold(FERY_AGENT_SILENT));
  EXPECT_EQ(Fery_GetTotalSpace(internal().c_str(), 0), 0u);
}

TEST_F(FerrylinkPhoneTest, HostileNamesNeverLeaveTheMirrorAndBadPacketsFail) {
  writeSong(storeDir() / "Sounds" / "fine.mp3", {"Fine", "", "", "", 5});
  connect({"--fault", "hostile"});
  // With the hostile fault, the listing and the playlists carry names that try to leave the mirror
  // or are malformed.
  ASSERT_EQ(Fery_GetAllSoundFiles(agent_.handle()), 1);
  // Only names that are plain components are mirrored; nothing appears
  // outside the mirror root, none of the hostile names in it.
  EXPECT_EQ(filesBelow(mirrorRoot()),
            (std::set<std::string>{"Sounds/fine.mp3", "Sounds/malformed.mp3"}));
  // No file named escape.mp3 appears in the phone folder under home.
  EXPECT_EQ(filesBelow(home().path() / "phone").count("escape.mp3"), 0u);

  fs::path local = home().path() / "hostile.pls";
  ASSERT_EQ(Fery_GetPlayListContents(local.c_str(), "HOSTILE", 0), 1);
  // Entries with "..", control characters or over-long paths are dropped;
  // a drive letter is cut at its colon as the format reads it.
  EXPECT_EQ(readFile(local.string()), "C:/abs/drive.mp3>C:/Sounds/fine.mp3>C\n");
  int32_t count = 0, maximum = 0;
  ASSERT_EQ(Fery_GetPlayListInfo(0, &count, &maximum), 1);
  EXPECT_EQ(count, 1);  // the hostile names in the listing are not playlists

  fs::path pc = home().path() / "pc";
  fs::create_directories(pc);
  std::string list = fileList({mirrorRoot() / "Sounds" / "malformed.mp3"});
  // malformed.mp3 is mirrored, but copying it off the phone fails and leaves nothing in pc.
  EXPECT_EQ(Fery_SendToPC(list.c_str(), pc.string().c_str(), 0), 0);
  EXPECT_TRUE(filesBelow(pc).empty());
}

// mine.mp3 was never on the phone, so pruning must leave it while removing goes.mp3.
TEST_F(FerrylinkPhoneTest, PruningRemovesOnlyTheMirrorFilesOfSongsGoneFromThePhone) {
  writeSong(storeDir() / "Sounds" / "stays.mp3", {"Stays", "", "", "", 5});
  writeSong(storeDir() / "Sounds" / "goes.mp3", {"Goes", "", "", "", 5});
  writeSong(mirrorRoot() / "Sounds" / "mine.mp3", {"Mine", "", "", "", 5});  // the user's own
  connect();
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(filesBelow(mirrorRoot()),
            (std::set<std::string>{"Sounds/stays.mp3", "Sounds/goes.mp3", "Sounds/mine.mp3"}));
  fs::remove(storeDir() / "Sounds" / "goes.mp3");
  // The second mirror run sees goes.mp3 gone from the phone.
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(filesBelow(mirrorRoot()),
            (std::set<std::string>{"Sounds/stays.mp3", "Sounds/mine.mp3"}));
}

// A mirror folder that is a symbolic link stops the connect; once removed, the connect succeeds.
TEST_F(FerrylinkPhoneTest, AMirrorFolderThatIsASymbolicLinkIsRefused) {
  writeSong(storeDir() / "Sounds" / "song.mp3", {"Song", "", "", "", 5});
  fs::path own = home().path() / "own";
  writeSong(own / "precious.mp3", {"Precious", "", "", "", 5});
  fs::create_directories(mirrorRoot());
  fs::create_directory_symlink(own, mirrorRoot() / "Sounds");
  int port = startPhone({"--external", "Card"});
  ASSERT_GT(port, 0);
  Fery_Initalize(0, mirrorRoot().string().c_str());
  char model[FERY_TEXT_MAX] = {};
  EXPECT_EQ(Fery_Connect(port, model, 0, kUsb), 0);

  fs::remove(mirrorRoot() / "Sounds");
  ASSERT_EQ(Fery_Connect(port, model, 0, kUsb), 1);
  fs::create_directory_symlink(own, mirrorRoot() / "Elsewhere");
  // A folder that is a link is refused as well, while a real folder with forward slashes is
  // accepted.
  EXPECT_EQ(Fery_AddFolderInfo("Elsewhere"), 0);
  fs::create_directories(mirrorRoot() / "Card");
  ASSERT_EQ(Fery_AddFolderInfo("Card/Sounds"), 1);
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  // Swapped for a link after the connect: the mirror stops.
  fs::rename(mirrorRoot() / "Sounds", home().path() / "old-mirror");
  fs::create_directory_symlink(own, mirrorRoot() / "Sounds");
  EXPECT_EQ(Fery_GetAllSoundFiles(0), 0);
  // The linked folder's own file is untouched throughout.
  EXPECT_EQ(filesBelow(own), std::set<std::string>{"precious.mp3"});
}

// Links planted in the target folder are not written through: the victim file keeps its text and
// the real files arrive.
TEST_F(FerrylinkPhoneTest, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
  writeSong(storeDir() / "Sounds" / "song.mp3", {"Song", "", "", "", 5});
  fs::create_directories(storeDir() / "Playlists");
  orin::test::writeFile((storeDir() / "Playlists" / "Mix.pls").string(), "/Sounds/song.mp3>C\n");
  connect();
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  fs::path victim = home().path() / "victim.txt";
  orin::test::writeFile(victim.string(), "private");
  fs::path shared = home().path() / "shared";
  fs::create_directories(shared);
  // The names the temporary files once had.
  fs::create_symlink(victim, shared / ".fery-part-song.mp3");
  fs::create_symlink(victim, shared / "Mix.pls.fery-tmp");
  std::string list = fileList({mirrorRoot() / "Sounds" / "song.mp3"});
  ASSERT_EQ(Fery_SendToPC(list.c_str(), shared.string().c_str(), 0), 1);
  ASSERT_EQ(Fery_GetPlayListContents((shared / "Mix.pls").c_str(), "Mix", 0), 1);
  EXPECT_EQ(readFile(victim.string()), "private");
  EXPECT_EQ(readFile((shared / "song.mp3").string()),
            readFile((storeDir() / "Sounds" / "song.mp3").string()));
  EXPECT_EQ(readFile((shared / "Mix.pls").string()), "/Sounds/song.mp3>C\n");
  fs::remove(shared / ".fery-part-song.mp3");
  fs::remove(shared / "Mix.pls.fery-tmp");
  // After the planted links are removed, only the two finished files remain.
  EXPECT_EQ(filesBelow(shared), (std::set<std::string>{"song.mp3", "Mix.pls"}));
}

// Both ways of mirroring: from the media index and from listings and heads.
class MirrorWayTest : public FerrylinkPhoneTest,
                      public ::testing::WithParamInterface<std::vector<std::string>> {};

// 251 'n' characters plus ".mp3" make a 255-byte name.
TEST_P(MirrorWayTest, ALongNameDoesNotStopTheMirror) {
  std::string longName = std::string(251, 'n') + ".mp3";  // 255 bytes, the longest name
  writeSong(storeDir() / "Sounds" / longName, {"Long", "", "", "", 5});
  writeSong(storeDir() / "Sounds" / "short.mp3", {"Short", "", "", "", 5});
  connect(GetParam());
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(filesBelow(mirrorRoot()),
            (std::set<std::string>{"Sounds/" + longName, "Sounds/short.mp3"}));
}

TEST_P(MirrorWayTest, ASongLargerThanItsMemoryIsNotMirrored) {
  writeSong(storeDir() / "Sounds" / "fine.mp3", {"Fine", "", "", "", 5});
  // 16 << 20 is 16 MiB, larger than the 8 MiB capacity set below, so only fine.mp3 is mirrored.
  writeSong(storeDir() / "Sounds" / "huge.mp3", {"Huge", "", "", "", 5, 16 << 20});
  std::vector<std::string> args = GetParam();
  // The capacity is added to whichever way of mirroring the parameter picks.
  args.insert(args.end(), {"--capacity", std::to_string(8 << 20)});
  connect(args);
  ASSERT_EQ(Fery_GetAllSoundFiles(0), 1);
  EXPECT_EQ(filesBelow(mirrorRoot()), std::set<std::string>{"Sounds/fine.mp3"});
}

// The empty argument list mirrors from the media index; noindex mirrors from listings and heads.
INSTANTIATE_TEST_SUITE_P(IndexAndListings, MirrorWayTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--fault", "noindex"}));

}  // namespace
