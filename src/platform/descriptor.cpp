#include "platform/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace q7::platform {

void closeDescriptor(int fd) noexcept {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

}  // namespace q7::platform
