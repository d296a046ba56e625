#pragma once
// In-process window handles: every window of this process that accepts
// posts (a MessageQueue, a TopLevelWindow) registers a target under a fresh
// handle. Handles come from a 64-bit counter and are never reused, so a post
// to a destroyed window finds nothing instead of a newer window.
#include <memory>

#include "orin/platform/window.h"

namespace orin::platform::detail {

class PostTarget {
 public:
  virtual ~PostTarget() = default;
  // Queues the message; false when the target no longer accepts messages.
  virtual bool post(const WindowMessage& message) = 0;
};

WindowHandle registerPostTarget(std::shared_ptr<PostTarget> target);
void unregisterPostTarget(WindowHandle handle);
// The live target of a handle, or nullptr.
std::shared_ptr<PostTarget> findPostTarget(WindowHandle handle);

}  // namespace orin::platform::detail
