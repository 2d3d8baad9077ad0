#include "platform/last_error.h"

#include <cerrno>

namespace q7::platform {

int lastError() {
    return errno;
}
void setLastError(int code) {
    errno = code;
}

}  // namespace q7::platform
