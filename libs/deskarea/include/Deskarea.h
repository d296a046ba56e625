#pragma once
// Deskarea: the work area of the monitor that shows a window.
#include <QRect>
#include <cstdint>

class QWidget;

// Fills workArea with the available geometry (screen coordinates, panels and
// docks left out) of the monitor that holds the window's centre; nullptr
// means the primary monitor. Returns 1, or 0 when there is no screen at all
// (workArea is then left as it was).
int32_t DLL_GetWorkArea(const QWidget* window, QRect& workArea);
