#pragma once
// The virtual phone's command-line options for its file store:
//   --store DIR          serve DIR as the internal memory (DIR/Sounds)
//   --external NAME      add an external memory named NAME (DIR/NAME/Sounds)
//   --external-dir DIR2  keep the external memory in DIR2 instead
//   --code NNNN          the security code
//   --playlists MAX      the largest number of playlists
//   --capacity BYTES     size of the internal memory
//   --external-capacity BYTES
#include <string>

#include "obex_store.h"

namespace orin::phone {

bool isStoreOption(const std::string& arg);
// False with `error` set when the value does not fit the option.
bool applyStoreOption(const std::string& arg, const std::string& value, StoreConfig& config,
                      std::string& error);
extern const char* const kStoreUsage;

}  // namespace orin::phone
