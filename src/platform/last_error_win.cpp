// Windows form: the code is the thread's last error (GetLastError), which every failing
// platform call leaves set; the cause is the errno value the same call set beside it.
#include <cerrno>

#include "platform/last_error.h"
#include "platform/windows_support.h"

namespace q7::platform {

int lastError() {
    return static_cast<int>(::GetLastError());
}
void setLastError(int code) {
    ::SetLastError(static_cast<DWORD>(code));
}

int lastCause() {
    return errno;
}
void setLastCause(int errnoValue) {
    win::refuse(errnoValue);
}

SavedError saveLastError() {
    return {static_cast<int>(::GetLastError()), errno};
}
void restoreLastError(const SavedError& saved) {
    ::SetLastError(static_cast<DWORD>(saved.code));
    errno = saved.cause;
}

}  // namespace q7::platform
