/*
 * Tells whether another copy of the program is running by creating a named mutex, which only the
 * first copy keeps. A later copy can call bringForward to send WM_SYSCOMMAND with SC_RESTORE to
 * the first copy's window title.
 */
#include "orin/common/single_instance.h"

#include "orin/common/win_messages.h"
#include "orin/platform/window.h"

namespace orin::common {

SingleInstance::SingleInstance(const std::string& mutexName) {
  platform::ErrorCode error = platform::kErrorSuccess;
  mutex_ = platform::NamedMutex::create(mutexName, error);
  // The second instance lets go of its handle at once.
  if (error == platform::kErrorAlreadyExists) {
    mutex_.reset();
    first_ = false;
  }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::bringForward(const std::string& windowTitle) {
  return platform::sendMessage(windowTitle, WM_SYSCOMMAND, SC_RESTORE, 0);
}

}  // namespace orin::common
