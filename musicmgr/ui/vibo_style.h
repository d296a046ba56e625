#pragma once
// The main window's look, derived from the desktop's palette so it reads in
// light and dark themes alike.
#include <QPalette>
#include <QString>

namespace orin::musicmgr {

QString viboStyleSheet(const QPalette& palette);

}  // namespace orin::musicmgr
