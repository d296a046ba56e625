#pragma once
// What the program knows of the connected phone; the library list reads it
// to name and place the phone's items.
#include <QString>

namespace orin::musicmgr {

struct PhoneState {
  bool connected = false;
  QString modelName;
  bool hasExternalMemory = false;
  bool supportsPlaylists = false;
};

}  // namespace orin::musicmgr
