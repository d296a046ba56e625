/*
 * Maps errno values to the platform's error codes and keeps a last error per thread; any errno not
 * listed becomes a general failure.
 */
#include "orin/platform/errors.h"

#include <cerrno>

namespace orin::platform {

namespace {
// Kept per thread, so one thread's failure never overwrites the code another thread is about to
// read.
thread_local ErrorCode t_lastError = kErrorSuccess;
}

ErrorCode errorFromErrno(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case EINVAL: return kErrorInvalidParameter;
    case EEXIST: return kErrorAlreadyExists;
    case ETIMEDOUT: return kErrorTimeout;
    default: return kErrorGenFailure;
  }
}

ErrorCode lastError() { return t_lastError; }
void setLastError(ErrorCode code) { t_lastError = code; }

}  // namespace orin::platform
