#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

namespace q7::platform {
namespace {

bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isReadOnly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool createDirectories(const std::string& path) {
    if (path.empty())
        return false;
    if (isDirectory(path))
        return true;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !isDirectory(partial)) {
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        pos = next;
    }
    return isDirectory(path);
}

namespace {

// Reads the whole of an open regular file into out, straight into its buffer. The buffer
// holds the file's size and one byte more: a read that stops short of it at exactly the
// size found the end (a regular file reads short only there), so no further read is
// needed to see it; a file that grew meanwhile fills the buffer and is read on to its end.
bool readOpened(int fd, const struct stat& st, std::string& out) {
    const size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::string data(expected > 0 ? expected + 1 : 65536, '\0');
    size_t size = 0;
    for (;;) {
        if (size == data.size())
            data.resize(2 * data.size());
        const size_t wanted = data.size() - size;
        const ssize_t n = ::read(fd, data.data() + size, wanted);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
        if (expected > 0 && size == expected && static_cast<size_t>(n) < wanted)
            break;
    }
    data.resize(size);
    out.swap(data);
    return true;
}

// The owner openRegular asks for when any owner will do.
constexpr uid_t kAnyOwner = static_cast<uid_t>(-1);

// Opens path for reading without blocking on a FIFO or device; false unless it is a
// regular file (owned by owner unless that is kAnyOwner).
bool openRegular(const std::string& path, int flags, uid_t owner, Descriptor& fd, struct stat& st) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
    if (fd.get() < 0)
        return false;
    if (::fstat(fd.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (owner != kAnyOwner && st.st_uid != owner) {
        errno = EACCES;
        return false;
    }
    return true;  // O_NONBLOCK does not change reads of a regular file
}

constexpr size_t kTemporarySuffix = 6;  // the XXXXXX of mkostemp

bool isTemporaryOf(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + kTemporarySuffix &&
           entry.substr(0, prefix.size()) == prefix;
}

// readOwnFile for the user user.
ReadResult readFileOf(uid_t user, const std::string& path, std::string& out) {
    Descriptor fd;
    struct stat st;
    if (!openRegular(path, O_NOFOLLOW, user, fd, st))
        return errno == ENOENT ? ReadResult::kMissing : ReadResult::kRefused;
    return readOpened(fd.get(), st, out) ? ReadResult::kRead : ReadResult::kRefused;
}

// privateFolder for the user user.
FolderResult folderOf(uid_t user, const char* path, bool create) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        if (errno != ENOENT)
            return FolderResult::kRefused;
        if (!create)
            return FolderResult::kMissing;
        if (!createDirectories(path) || ::stat(path, &st) != 0)
            return FolderResult::kRefused;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != user)
        return FolderResult::kRefused;
    if ((st.st_mode & 07777) != 0700 && ::chmod(path, 0700) != 0)
        return FolderResult::kRefused;
    return FolderResult::kReady;
}

}  // namespace

bool readFile(const std::string& path, std::string& out) {
    Descriptor fd;
    struct stat st;
    return openRegular(path, 0, kAnyOwner, fd, st) && readOpened(fd.get(), st, out);
}

ReadResult readOwnFile(const std::string& path, std::string& out) {
    return readFileOf(::geteuid(), path, out);
}

FolderResult privateFolder(const std::string& path, bool create) {
    return folderOf(::geteuid(), path.c_str(), create);
}

ReadResult readOwnFileInPrivateFolder(const std::string& path, std::string& out) {
    // The user is looked up once for both checks.
    const uid_t user = ::geteuid();
    const FolderResult found = folderOf(user, parentPath(path).c_str(), false);
    if (found != FolderResult::kReady)
        return found == FolderResult::kMissing ? ReadResult::kMissing : ReadResult::kRefused;
    return readFileOf(user, path, out);
}

bool writeFileAtomically(const std::string& path, std::string_view data) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || st.st_uid != ::geteuid())) {
        errno = EACCES;
        return false;
    }
    const std::string folder = parentPath(path);
    std::string tmpl = (folder.empty() ? std::string() : folder + "/") + temporaryPrefix(path) +
                       std::string(kTemporarySuffix, 'X');
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const std::string tmpPath(name.data());
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    int closeResult = ::close(fd.release());
    ok = ok && closeResult == 0 && ::rename(tmpPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(tmpPath.c_str());
        errno = saved;
        return false;
    }
    syncFolder(folder);
    return true;
}

void removeStaleTemporaries(const std::string& path) {
    const std::string folder = parentPath(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const std::string prefixes[] = {temporaryPrefix(path), "." + fileName(path) + ".tmp"};
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        for (const std::string& prefix : prefixes) {
            if (isTemporaryOf(name, prefix)) {
                // Only our own leftovers go: another user's file at such a name stays.
                struct stat st;
                if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    st.st_uid == ::geteuid())
                    ::unlinkat(::dirfd(dir), entry->d_name, 0);
                break;
            }
        }
    }
    ::closedir(dir);
}

namespace {

// flock has no timeout and a poll is unfair: a holder that locks again at once would starve
// a polling process past its bound. Pollers therefore mark themselves with a shared
// byte-range lock on the same file (independent of flock), and a holder that finds a poller
// on release waits a little for it to take the lock.
constexpr std::chrono::milliseconds kPollInterval(1);
constexpr std::chrono::milliseconds kLongestHandOver(20);

bool markWaiting(int fd, bool waiting) {
    struct flock range = {};
    range.l_type = waiting ? F_RDLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool othersWaiting(int fd) {
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

}  // namespace

FileLock::FileLock(const std::string& lockPath, std::chrono::milliseconds timeout) {
    Descriptor fd(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool marked = false;
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (marked)
                markWaiting(fd.get(), false);
            fd_.reset(fd.release());
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        if (!marked)
            marked = markWaiting(fd.get(), true);
        std::this_thread::sleep_for(kPollInterval);
    }
}

FileLock::~FileLock() {
    if (!fd_.valid())
        return;
    ::flock(fd_.get(), LOCK_UN);
    const auto until = std::chrono::steady_clock::now() + kLongestHandOver;
    while (othersWaiting(fd_.get()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPollInterval / 2);
}

std::string parentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace q7::platform
