// The parts of File and the copy that are the same on every target: they use only the
// primitives of the File handle.
#include <cerrno>

#include "platform/files.h"

namespace q7::platform {

bool File::readAll(std::string& out) {
    std::string data;
    uint64_t known = 0;
    if (size(known))
        data.reserve(static_cast<size_t>(known));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(chunk, sizeof chunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        data.append(chunk, static_cast<size_t>(n));
    }
    out.swap(data);
    return true;
}

bool File::writeAll(const void* data, size_t size, size_t* written) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = write(p + done, size - done);
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // nothing taken: trying again would only spin
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (written)
        *written = done;
    return ok;
}

bool copyToNewFile(File& source, const std::string& dst) {
    File out;
    if (!out.createNew(dst, File::Access::Write))
        return false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = source.read(chunk, sizeof chunk);
        if (n == 0) {
            if (out.sync())
                return true;
            break;
        }
        if (n < 0 || !out.writeAll(chunk, static_cast<size_t>(n)))
            break;
    }
    const int saved = errno;
    out.close();
    removeFile(dst);
    errno = saved;
    return false;
}

}  // namespace q7::platform
