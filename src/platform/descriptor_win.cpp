// Windows form: the int is a kernel handle.
#include "platform/descriptor.h"
#include "platform/windows_support.h"

namespace q7::platform {

void closeDescriptor(int fd) noexcept {
    const win::ErrorKeeper keep;
    ::CloseHandle(win::intToHandle(fd));
}

}  // namespace q7::platform
