#pragma once
// Facts about processes that other parts of the platform layer need.
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace orin::platform::detail {

// The start time of a process in clock ticks since boot (/proc/PID/stat,
// field 22). Together with the pid it names one process for good: a later
// process that reuses the pid has another start time. nullopt when gone.
std::optional<uint64_t> processStartTicks(pid_t pid);

}  // namespace orin::platform::detail
