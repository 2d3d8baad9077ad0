#include "platform/module_path.h"

#include <unistd.h>

#include <vector>

namespace q7::platform {

bool executablePath(std::string& out) {
    // readlink does not say how long the target is: grow until it fits.
    for (size_t size = 512; size <= (1u << 16); size *= 2) {
        std::vector<char> buf(size);
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size()) {
            out.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
    }
    return false;
}

}  // namespace q7::platform
