#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace q7::platform {
namespace {

constexpr int kNoFollowRead = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

EntryKind entryKind(const std::string& path, unsigned* mode, unsigned long long* size, bool* own) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::kAbsent : EntryKind::kUnknown;
    if (own)
        *own = st.st_uid == ::geteuid();
    if (mode)
        *mode = st.st_mode & 07777;
    if (size)
        *size = static_cast<unsigned long long>(st.st_size);
    if (S_ISREG(st.st_mode))
        return EntryKind::kRegular;
    if (S_ISLNK(st.st_mode))
        return EntryKind::kLink;
    if (S_ISDIR(st.st_mode))
        return EntryKind::kFolder;
    return EntryKind::kOther;
}

bool userMayReadAndWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool createPrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool restrictToOwner(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), kNoFollowRead));
    if (!fd.valid())
        return false;
    struct stat st;
    bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ok = ::fchmod(fd.get(), st.st_mode & S_IRWXU) == 0;
    return ok;
}

bool renameReplacing(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // rename(2) replaces only an entry of the same kind; a file or link in the way of a
    // folder (or the reverse) goes first.
    if (errno != EISDIR && errno != ENOTDIR && errno != EEXIST)
        return false;
    const EntryKind kind = entryKind(to);
    if (kind == EntryKind::kFolder) {
        if (::rmdir(to.c_str()) != 0)
            return false;
    } else if (kind != EntryKind::kAbsent && ::unlink(to.c_str()) != 0) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the callers hold the lock of every writer of these
    // names, so a free name stays free until the rename.
    if (entryKind(to) != EntryKind::kAbsent) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeEntry(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    return errno == EISDIR && (::rmdir(path.c_str()) == 0 || errno == ENOENT);
}

void syncFolder(const std::string& folder) {
    const Descriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

bool StoreLock::openLockFile(const std::string& path) {
    release();
    fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd_.valid())
        return false;
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) {
        release();
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        release();
        errno = S_ISREG(st.st_mode) ? EACCES : EINVAL;
        return false;
    }
    return true;
}

bool StoreLock::acquireShared(const std::string& path, int waitMs) {
    if (!openLockFile(path))
        return false;
    // An exclusive holder only renames files; a bounded wait keeps a stuck one from
    // blocking the caller for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd_.get(), LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    release();
    return false;
}

bool StoreLock::tryAcquireExclusive(const std::string& path) {
    if (!openLockFile(path))
        return false;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0)
        return true;
    release();
    return false;
}

}  // namespace q7::platform
