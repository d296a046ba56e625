#pragma once
// The library's lines in the debug sink.
#include <string>

#include "orin/platform/debug.h"

namespace orin::ferrylink {

inline void debug(const std::string& text) { platform::OutputDebugString("[FERRYLINK] " + text); }

}  // namespace orin::ferrylink
