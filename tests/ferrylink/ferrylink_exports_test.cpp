// Ferrylink.so as a program loads it: by name, every entry point bound with
// GetProcAddress under its exact spelling.
#include <gtest/gtest.h>

#include "Ferrylink.h"
#include "orin/platform/library.h"
#include "orin/platform/window.h"
#include "song_files.h"
#include "test_home.h"
#include "virtual_phone_fixture.h"

namespace {

// Takes the function type itself, as decltype of a declaration gives it, and casts the looked-up
// address to a pointer to that type; a name the library does not export yields a null pointer.
template <typename Function>
Function* bind(orin::platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<Function*>(orin::platform::GetProcAddress(module, name));
}

// Each name in the list must resolve by its exact spelling, because a lookup by string finds only
// that spelling; the second half calls a few entry points while no phone answers on any port.
TEST(FerrylinkExports, EveryEntryPointIsFoundByName) {
  // Gives the test its own home folder, so the mirror paths below point at a fresh place.
  orin::test::TempHome home;
  auto module = orin::platform::LoadLibrary(orin::test::program("Ferrylink.dll"));
  ASSERT_NE(module, nullptr);
  // A name missing from the list is simply not checked; a name misspelled here fails this test
  // alone, not the build.
  for (const char* name : {"Fery_Initalize",
                           "Fery_Connect",
                           "Fery_Disconnect",
                           "Fery_GetModelName",
                           "Fery_GetExtraMemoryName",
                           "Fery_AddFolderInfo",
                           "Fery_GetAllSoundFiles",
                           "Fery_GetSoundFileTag",
                           "Fery_GetTotalSpace",
                           "Fery_UpdateFreeSize",
                           "Fery_GetTotalSpace64",
                           "Fery_UpdateFreeSize64",
                           "Fery_SendToPhone",
                           "Fery_SendToPC",
                           "Fery_TransferCancle",
                           "Fery_AnswerOverwrite",
                           "Fery_DeletePhoneFile",
                           "Fery_AddSoundFileArray",
                           "Fery_GetPlayListInfo",
                           "Fery_GetPlayList",
                           "Fery_GetPlayListContents",
                           "Fery_AddPlaylist",
                           "Fery_EditPlaylist",
                           "Fery_RenamePlaylist",
                           "Fery_DeletePlaylist",
                           "Fery_VAULTKEEP_Connect",
                           "Fery_VAULTKEEPTOOL_CheckPass",
                           "Fery_VAULTKEEP_Disconnect"})
    EXPECT_NE(orin::platform::GetProcAddress(module, name), nullptr) << name;

  // Without a phone every call fails cleanly.
  auto initalize = reinterpret_cast<decltype(&Fery_Initalize)>(
      orin::platform::GetProcAddress(module, "Fery_Initalize"));
  auto connect = reinterpret_cast<decltype(&Fery_Connect)>(
      orin::platform::GetProcAddress(module, "Fery_Connect"));
  auto total = reinterpret_cast<decltype(&Fery_GetTotalSpace)>(
      orin::platform::GetProcAddress(module, "Fery_GetTotalSpace"));
  auto send = reinterpret_cast<decltype(&Fery_SendToPC)>(
      orin::platform::GetProcAddress(module, "Fery_SendToPC"));
  // Initialising succeeds with a null window and no phone present; the calls after it find no
  // session.
  EXPECT_EQ(initalize(0, home.file("orin3g").c_str()), 1);
  char model[FERY_TEXT_MAX] = "";
  // No phone listens on port 200, and -1 with a null model buffer is refused too; both connects
  // return 0.
  EXPECT_EQ(connect(200, model, 0, 11), 0);
  EXPECT_EQ(connect(-1, nullptr, 0, 13), 0);
  // With no session, the total space of a mirror folder is reported as 0.
  EXPECT_EQ(total(home.file("orin3g/Sounds").c_str(), 0), 0u);
  // The literal "\0" ends at once, so it is a list with no file in it; both it and null arguments
  // make the copy return 0.
  EXPECT_EQ(send("\0", home.path().c_str(), 0), 0);
  EXPECT_EQ(send(nullptr, nullptr, 0), 0);
  // Every pointer bound from the module becomes invalid after this, so it comes last.
  orin::platform::FreeLibrary(module);
}

// Loaded by name the library posts to this process's queues: the progress
// of a copy to the queue given with the call, the end of the phone link to
// the queue given at Fery_Initalize.
class FerrylinkLoadedTest : public orin::test::PhoneStoreTest {};

TEST_F(FerrylinkLoadedTest, PostsProgressAndTheLinksEndToTheProcesssQueues) {
  using orin::platform::WindowMessage;
  // The virtual phone reports the port it listens on; 0 or less means it did not start.
  int port = startPhone();
  ASSERT_GT(port, 0);
  auto module = orin::platform::LoadLibrary(orin::test::program("Ferrylink.dll"));
  ASSERT_NE(module, nullptr);
  auto initalize = bind<decltype(Fery_Initalize)>(module, "Fery_Initalize");
  auto connect = bind<decltype(Fery_Connect)>(module, "Fery_Connect");
  auto sendToPhone = bind<decltype(Fery_SendToPhone)>(module, "Fery_SendToPhone");
  auto total = bind<decltype(Fery_GetTotalSpace)>(module, "Fery_GetTotalSpace");
  auto disconnect = bind<decltype(Fery_Disconnect)>(module, "Fery_Disconnect");

  // Two queues: agent receives the link notices given at Fery_Initalize, transfer the progress of
  // the copy it is handed.
  orin::platform::MessageQueue agent, transfer;
  initalize(agent.handle(), mirrorRoot().c_str());
  char model[FERY_TEXT_MAX] = {};
  // 11 is the same link kind the phone tests call kUsb.
  ASSERT_EQ(connect(port, model, agent.handle(), 11), 1);
  std::filesystem::path song = home().path() / "pc" / "song.mp3";
  orin::test::writeSong(song, {"Song", "", "", "", 20});
  // A file list is NUL-terminated paths ended by one more NUL; std::string keeps the embedded
  // NULs, so c_str() passes both.
  std::string list = song.string() + '\0' + '\0';
  std::string sounds = (mirrorRoot() / "Sounds").string();
  EXPECT_EQ(sendToPhone(list.c_str(), sounds.c_str(), 0, transfer.handle()), 1);
  std::vector<FeryProgress> progress;
  // The queue is drained only after the send has returned, so every record must still be readable
  // through the pointer in wParam then.
  for (const WindowMessage& m : transfer.drain())
    if (m.message == FERY_MSG_PROGRESS)
      progress.push_back(*reinterpret_cast<const FeryProgress*>(m.wParam));
  ASSERT_FALSE(progress.empty());
  // The last record closes the job, and its byte count equals the one file's size.
  EXPECT_EQ(progress.back().code, FERY_PROGRESS_DONE);
  EXPECT_EQ(progress.back().result, 1);
  EXPECT_EQ(progress.back().jobDone, std::filesystem::file_size(song));

  stopPhone();  // the phone is unplugged
  // Once unplugged, the session no longer reports any space.
  EXPECT_EQ(total(sounds.c_str(), 0), 0u);
  bool told = false;
  // The line loss is posted to the agent queue, not to the transfer queue used for the copy.
  for (const WindowMessage& m : agent.drain())
    told = told || (m.message == FERY_MSG_AGENT && m.wParam == FERY_AGENT_LINE_LOST);
  EXPECT_TRUE(told);
  // Disconnect is still called after the line is gone, before the module is unloaded.
  disconnect();
  orin::platform::FreeLibrary(module);
}

}  // namespace
