// The thread's last OS error, read right after a failing platform call, in two forms:
// lastError() is the system's own code, the one messages report (errno here; the thread's
// last error, a system error code, on Windows); lastCause() is the same failure as an errno
// value (ENOENT, EACCES, EEXIST...), the form decisions test on every target.
#pragma once

namespace q7::platform {

int lastError();
void setLastError(int code);

int lastCause();
// Sets the cause and the system code that stands for it.
void setLastCause(int errnoValue);

// Both forms, kept across calls that may change them (logging a failure).
struct SavedError {
    int code;
    int cause;
};
SavedError saveLastError();
void restoreLastError(const SavedError& saved);

}  // namespace q7::platform
