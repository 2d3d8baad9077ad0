/*
 * Implements an owning handle on a regular file, and calls on paths that delete, move, compare and
 * change permissions. open and createNew first drop what the handle held and store a descriptor
 * only after their checks, so a failed call leaves the handle closed and later reads or writes
 * fail. Errors come back as false or -1, and errno is put back where cleanup could overwrite it.
 * The calls on paths share no state with the handle.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace q7::platform {
namespace {

int accessFlags(File::Access access) {
    switch (access) {
        case File::Access::Read:
            return O_RDONLY;
        case File::Access::Append:
            // O_APPEND makes each write land at the current end of the file, even after another
            // writer has extended it.
            return O_WRONLY | O_APPEND;
        case File::Access::Write:
            return O_WRONLY;
    }
    return O_RDONLY;
}

// Only adds bits, never removes one: 0440 with S_IWUSR becomes 0640. When the bits are already
// there, chmod is not called.
bool changeMode(const std::string& path, mode_t add, bool grantToCaller) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Owner bits give access to the caller only when the caller owns the path.
    if (grantToCaller && st.st_uid != ::geteuid() && ::geteuid() != 0) {
        errno = EPERM;
        return false;
    }
    const mode_t wanted = (st.st_mode & 07777) | add;
    return wanted == (st.st_mode & 07777) || ::chmod(path.c_str(), wanted) == 0;
}

}  // namespace

bool File::open(const std::string& path, Access access, bool privateFile, FinalLink link) {
    close();
    // Non-blocking: opening a FIFO for writing would wait for a reader, for reading for a
    // writer. The flag does nothing to a regular file, the only kind kept.
    const int noFollow = link == FinalLink::kRefuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), accessFlags(access) | O_CLOEXEC | noFollow | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // The reason is kept aside because closing the descriptor could change errno; it is stored
    // there only after the close.
    int refusal = 0;
    if (::fstat(fd, &st) != 0) {
        refusal = errno;
    } else if (!S_ISREG(st.st_mode)) {
        refusal = EINVAL;
    } else if (privateFile && st.st_uid != ::geteuid()) {
        refusal = EACCES;
    }
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return false;
    }
    fd_.reset(fd);
    return true;
}

// O_EXCL makes any existing name fail, even a dangling link. The cleanup below therefore removes a
// name that this call created.
bool File::createNew(const std::string& path, Access access) {
    close();
    const int fd =
        ::open(path.c_str(), accessFlags(access) | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A umask must not leave the user's own file read-only.
    if (::fchmod(fd, 0600) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = saved;
        return false;
    }
    fd_.reset(fd);
    return true;
}

ssize_t File::read(void* buffer, size_t size) {
    if (!fd_.valid()) {
        errno = EBADF;
        return -1;
    }
    // Retries only when a signal interrupted the call. A short count is returned as it is, unlike
    // in readAt, which goes on until size or the end.
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t File::readAt(void* buffer, size_t size, uint64_t offset) {
    if (!fd_.valid()) {
        errno = EBADF;
        return -1;
    }
    if (size > static_cast<size_t>(std::numeric_limits<ssize_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    constexpr uint64_t kLastOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    auto* out = static_cast<unsigned char*>(buffer);
    // The sum offset + done cannot wrap: done leaves zero only after offset has passed the loop's
    // test, and each part is then below 2^63.
    size_t done = 0;
    // Offsets past what off_t holds lie beyond any file: nothing to read there.
    while (done < size && offset + done <= kLastOffset) {
        const ssize_t n =
            ::pread(fd_.get(), out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        // If 1000 of 4096 bytes arrive, the next pass asks for 3096 at offset + 1000.
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t File::write(const void* data, size_t size) {
    if (!fd_.valid()) {
        errno = EBADF;
        return -1;
    }
    // As in read, only an interruption is retried; the count may be below size, and the caller
    // must send the rest.
    for (;;) {
        const ssize_t n = ::write(fd_.get(), data, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool File::size(uint64_t& out) const {
    struct stat st;
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0)
        return false;
    out = static_cast<uint64_t>(st.st_size);
    return true;
}

// A length beyond the current end extends the file with zero bytes.
bool File::truncate(uint64_t length) {
    return fd_.valid() && ::ftruncate(fd_.get(), static_cast<off_t>(length)) == 0;
}

bool File::sync() {
    return fd_.valid() && ::fsync(fd_.get()) == 0;
}

void File::close() {
    fd_.reset();
}

bool removeFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // unlink checks permission on the folder, not the file, so the read-only rule has to be
    // applied here. lstat makes a link count as itself, whatever its target's mode.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool moveFile(const std::string& from, const std::string& to, bool replaceExisting) {
    bool moved = false;
    if (replaceExisting) {
        moved = ::rename(from.c_str(), to.c_str()) == 0;
    } else {
        // The kernel tests for an existing name and renames in one step, so no other process can
        // create the target in between.
        moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
        // These errors lead to the fallback; others, such as EEXIST, are final. The fallback takes
        // two steps, so both names exist for a moment.
        if (!moved && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without the no-replace rename: a hard link fails on an existing name.
            moved = ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
        }
    }
    if (!moved)
        return false;
    // The move has succeeded by now, so an error while flushing must not show up in errno.
    const int saved = errno;
    syncFolder(parentPath(to));
    // A move between folders changes the entries of both; within one folder a single flush is
    // enough.
    if (parentPath(from) != parentPath(to))
        syncFolder(parentPath(from));
    errno = saved;
    return true;
}

// Inode numbers are unique only within a device, so both are compared. Two hard links to one file
// count as the same; a missing path gives false.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool fileAttributes(const std::string& path, unsigned& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The mask drops the file type bits: 0100644 becomes 0644.
    out = static_cast<unsigned>(st.st_mode & 07777);
    return true;
}

bool clearReadOnly(const std::string& path) {
    return changeMode(path, S_IWUSR, false);
}

bool setNormalAttributes(const std::string& path) {
    return changeMode(path, S_IRUSR | S_IWUSR, false);
}

// A folder also needs the execute bit, without which its owner could not enter it.
bool grantUserFullAccess(const std::string& path) {
    return changeMode(path, isDirectory(path) ? S_IRWXU : (S_IRUSR | S_IWUSR), true);
}

}  // namespace q7::platform
