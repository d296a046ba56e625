#pragma once
// OutputDebugString: each call appends one line to the file named by
// ORIN_DEBUG_LOG (with O_APPEND, so lines of concurrent processes never
// interleave); without ORIN_DEBUG_LOG the text is discarded.
#include <string_view>

namespace orin::platform {

void OutputDebugString(std::string_view text);

}  // namespace orin::platform
