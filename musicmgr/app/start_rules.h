#pragma once
// The music manager's process rules that need no window: the start
// argument, the names the process registers, and the window messages it
// answers.
#include <QStringList>
#include <cstdint>

namespace orin::musicmgr {

inline constexpr const char* kViboMutex = "Vibo_F4FF5B01_0737_44FC_B1B3_0EAD5E312B98";
// Data format of songs dragged between the program's lists.
inline constexpr const char* kDragFormatName = "Vibo_3BCFE9D1_6D61_4cb6_9D0B_3BB3F643CA82";
inline constexpr const char* kLanguageFile = "vibo.opt";
inline constexpr const char* kLanguageSection = "ORINMUSICSW";
inline constexpr const char* kSettingsFile = "vibo.cfg";
inline constexpr const char* kDatabaseFile = "vibo.db";
inline constexpr const char* kMirrorFolder = "orin3g";

// The single-instance question and its answer.
inline constexpr uint32_t WM_CHECK_INSTANCE = 0x0400 + 4321;
inline constexpr intptr_t kInstanceAnswer = 4321;
// A formatted notice to show (from the transfer library).
inline constexpr uint32_t WM_SHOW_NOTICE = 0x8064;
// The phone agent ended.
inline constexpr uint32_t WM_AGENT_NOTICE = 0x87BB;
// Skinned slider released / other slider notice.
inline constexpr uint32_t WM_SLIDER_RELEASED = 10024;
inline constexpr uint32_t WM_SLIDER_NOTICE = 10025;

inline constexpr int kMinimumWidth = 830;
inline constexpr int kMinimumHeight = 600;

// Exactly one argument that, after one optional leading '-' or '/', begins
// with "mu" (case-sensitive): mu, /mu, -music.
bool isStartArgument(const QStringList& arguments);

}  // namespace orin::musicmgr
