#pragma once
// The launcher's icons, drawn from its SVG files in the colours of the
// current palette, so that they suit light and dark themes alike.
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace orin::launcher {

// A tool's 40 x 40 icon with its three looks: normal, hover (active) and
// disabled. toolNumber as in the catalogue; kLinkstep gives the connect look.
QIcon toolIcon(int toolNumber, const QPalette& palette);
// The sync panel's icons.
QIcon syncIcon(bool configuration, const QPalette& palette);
// The status look of a state: 1 no phone, 2 USB, 3 another link.
QPixmap statusPixmap(int uiStatus, const QPalette& palette, int size);
// The tray icon: phone ready or no phone.
QIcon trayIcon(bool phoneReady, const QPalette& palette);
// The program's own icon.
QIcon appIcon();

}  // namespace orin::launcher
