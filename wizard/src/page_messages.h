#pragma once
// The private messages through which the wizard's pages ask the frame to
// change page, and the frame's search timer.
#include <cstdint>

namespace orin::wizard {

inline constexpr uint32_t WM_SHOW_CHOICE = 2023;
inline constexpr uint32_t WM_SHOW_BLUETOOTH = 2024;
inline constexpr uint32_t WM_SHOW_USB = 2044;
inline constexpr uint32_t WM_CHOOSE_IRDA = 2054;
inline constexpr uint32_t WM_SHOW_SEARCH = 2028;
inline constexpr uint32_t WM_START_SEARCH = 2029;
inline constexpr uint32_t WM_SHOW_RESULT = 2025;
inline constexpr uint32_t WM_SHOW_FAILURE = 2027;
inline constexpr uint32_t WM_SHOW_COMPLETE = 2026;
inline constexpr uint32_t WM_SHOW_SECURITY = 2032;
inline constexpr uint32_t WM_SHOW_PHONEINFO = 2033;
inline constexpr uint32_t WM_CHOOSE_ROW = 2031;
inline constexpr uint32_t WM_PREPARE_SECURITY = 2034;
inline constexpr uint32_t WM_FINISH = 2030;
inline constexpr uint32_t WM_END = 2055;

// Messages to the launcher window.
inline constexpr uint32_t WM_LAUNCHER_DISCONNECTED = 4024;
inline constexpr uint32_t WM_LAUNCHER_USB = 4025;
inline constexpr uint32_t WM_LAUNCHER_BLUETOOTH = 4026;

inline constexpr const char* kLauncherTitle = "Orin PC Suite";
inline constexpr const char* kWizardTitle = "Connection Wizard";
inline constexpr const char* kWizardMutex = "LINKSTEP_20514695_85AC_44C8_B68E_EC2C5E98558E";

// Cable kinds.
inline constexpr int kKindUsb = 1;
inline constexpr int kKindBluetooth = 2;
inline constexpr int kKindIrda = 3;

}  // namespace orin::wizard
