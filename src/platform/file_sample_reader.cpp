/*
 * Holds one descriptor on a regular file and serves the file's size and byte ranges by offset.
 * open has to succeed first; until then size and readAt fail. Reads use pread, which leaves the
 * file position alone, so their order does not matter.
 */
#include "platform/file_sample_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace q7::platform {

bool FileSampleReader::open(const std::string& path) {
    // Dropping the earlier file first means a failed open leaves the reader closed.
    fd_.reset();
    // O_NONBLOCK keeps a FIFO from holding the caller until a writer appears.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The type is checked on the open descriptor, not the path, so the file checked is the one
    // read later.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    fd_.reset(fd);
    return true;
}

bool FileSampleReader::size(uint64_t& out) const {
    struct stat st;
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0 || st.st_size < 0)
        return false;
    out = static_cast<uint64_t>(st.st_size);
    return true;
}

ssize_t FileSampleReader::readAt(uint64_t offset, void* buffer, size_t length) const {
    // The count is returned as ssize_t, so a longer request could not be reported.
    if (!fd_.valid() || length > static_cast<size_t>(std::numeric_limits<ssize_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    // Offsets past what off_t holds lie beyond any file: nothing to read there.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            break;
        const ssize_t n = ::pread(fd_.get(), out + done, length - done, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Reading 20 bytes at offset 90 of a 100-byte file gets 10, then 0 here, and returns 10.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace q7::platform
