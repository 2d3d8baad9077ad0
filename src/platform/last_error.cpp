#include "platform/last_error.h"

#include <cerrno>

namespace q7::platform {

int lastError() {
    return errno;
}
void setLastError(int code) {
    errno = code;
}

int lastCause() {
    return errno;
}
void setLastCause(int errnoValue) {
    errno = errnoValue;
}

SavedError saveLastError() {
    return {errno, errno};
}
void restoreLastError(const SavedError& saved) {
    errno = saved.cause;
}

}  // namespace q7::platform
