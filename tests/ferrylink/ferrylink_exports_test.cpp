// Ferrylink.so as a program loads it: by name, every entry point bound with
// GetProcAddress under its exact spelling.
#include <gtest/gtest.h>

#include "Ferrylink.h"
#include "orin/platform/library.h"
#include "test_home.h"

namespace {

TEST(FerrylinkExports, EveryEntryPointIsFoundByName) {
  orin::test::TempHome home;
  auto module = orin::platform::LoadLibrary(orin::test::program("Ferrylink.dll"));
  ASSERT_NE(module, nullptr);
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
  EXPECT_EQ(initalize(0, home.file("orin3g").c_str()), 1);
  char model[FERY_TEXT_MAX] = "";
  EXPECT_EQ(connect(200, model, 0, 11), 0);
  EXPECT_EQ(connect(-1, nullptr, 0, 13), 0);
  EXPECT_EQ(total(home.file("orin3g/Sounds").c_str(), 0), 0u);
  EXPECT_EQ(send("\0", home.path().c_str(), 0), 0);
  EXPECT_EQ(send(nullptr, nullptr, 0), 0);
  orin::platform::FreeLibrary(module);
}

}  // namespace
