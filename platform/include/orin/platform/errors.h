#pragma once
// System error numbers with their Windows values, so that code written
// against the Windows behaviour compares the same numbers.
#include <cstdint>

namespace orin::platform {

using ErrorCode = uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;                 // ERROR_SUCCESS
inline constexpr ErrorCode kErrorFileNotFound = 2;            // ERROR_FILE_NOT_FOUND
inline constexpr ErrorCode kErrorPathNotFound = 3;            // ERROR_PATH_NOT_FOUND
inline constexpr ErrorCode kErrorAccessDenied = 5;            // ERROR_ACCESS_DENIED
inline constexpr ErrorCode kErrorInvalidHandle = 6;           // ERROR_INVALID_HANDLE
inline constexpr ErrorCode kErrorInvalidData = 13;            // ERROR_INVALID_DATA
inline constexpr ErrorCode kErrorGenFailure = 31;             // ERROR_GEN_FAILURE
inline constexpr ErrorCode kErrorInvalidParameter = 87;       // ERROR_INVALID_PARAMETER
inline constexpr ErrorCode kErrorAlreadyExists = 183;         // ERROR_ALREADY_EXISTS
inline constexpr ErrorCode kErrorMoreData = 234;              // ERROR_MORE_DATA
inline constexpr ErrorCode kErrorNoMoreItems = 259;           // ERROR_NO_MORE_ITEMS
inline constexpr ErrorCode kErrorModNotFound = 126;           // ERROR_MOD_NOT_FOUND
inline constexpr ErrorCode kErrorProcNotFound = 127;          // ERROR_PROC_NOT_FOUND
inline constexpr ErrorCode kErrorBadExeFormat = 193;          // ERROR_BAD_EXE_FORMAT
inline constexpr ErrorCode kErrorDllInitFailed = 1114;        // ERROR_DLL_INIT_FAILED
inline constexpr ErrorCode kErrorNoAssociation = 1155;        // ERROR_NO_ASSOCIATION
inline constexpr ErrorCode kErrorPrivilegeNotHeld = 1314;     // ERROR_PRIVILEGE_NOT_HELD
inline constexpr ErrorCode kErrorTimeout = 1460;              // ERROR_TIMEOUT
inline constexpr ErrorCode kErrorInvalidWindowHandle = 1400;  // ERROR_INVALID_WINDOW_HANDLE

// Maps an errno value to the nearest Windows error number.
ErrorCode errorFromErrno(int err);

// The calling thread's last error, as GetLastError/SetLastError.
ErrorCode lastError();
void setLastError(ErrorCode code);

}  // namespace orin::platform
