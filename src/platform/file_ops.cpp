/*
 * Answers questions about paths, creates folders, reads whole files, replaces them through a
 * temporary file and takes an advisory lock. The replacing write and the lock both use the path
 * helpers at the end to put their extra file beside the target. Descriptors opened inside a
 * function belong to an Fd, which closes them on early returns, while a lock's descriptor lives as
 * long as its FileLock.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace q7::platform {
namespace {

// Closes a descriptor on scope exit.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership so that the destructor does not close the descriptor again;
    // writeFileAtomically needs this to check the result of close itself.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// One write may accept only part of the data: if 4096 of 10000 bytes go out, the next pass offers
// the remaining 5904. Empty data succeeds without a call.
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

// A rename changes the folder's entries, so the folder itself has to be flushed for the new name
// to survive a crash. This is best effort: a failure is not reported.
void syncFolder(const std::string& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

}  // namespace

// Uses lstat, so a link whose target is gone still counts as existing.
bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymlink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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
    // Walks the prefixes from the top: "/a/b" gives "/a", then "/a/b". Searching from pos + 1
    // steps over the slash found last.
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !isDirectory(partial)) {
            // EEXIST is accepted because another process may have made the folder since the check.
            // If a plain file has that name, the final isDirectory returns false.
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        pos = next;
    }
    return isDirectory(path);
}

bool readFile(const std::string& path, std::string& out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    std::string data;
    struct stat st;
    // The size is only a hint for reserving memory; the loop reads until read returns 0, so a file
    // that grows meanwhile is still read on.
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    // Swapped in only after a complete read, so a failure leaves the caller's string untouched.
    out.swap(data);
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view data) {
    mode_t mode = 0600;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        // Rename needs write access to the folder, not to the file, so a read-only target has to
        // be refused here.
        if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
            errno = EACCES;
            return false;
        }
        mode = st.st_mode & 07777;
    }
    const std::string folder = parentPath(path);
    // The target "/a/b" gives "/a/.b.tmpXXXXXX". Staying in the same folder keeps the rename
    // within one file system.
    std::string tmpl =
        (folder.empty() ? std::string() : folder + "/") + "." + fileName(path) + ".tmpXXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const std::string tmpPath(name.data());
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    int closeResult = ::close(fd.release());
    ok = ok && closeResult == 0 && ::rename(tmpPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        // unlink can overwrite errno, and the caller should see the error that made the write
        // fail.
        int saved = errno;
        ::unlink(tmpPath.c_str());
        errno = saved;
        return false;
    }
    syncFolder(folder);
    return true;
}

FileLock::FileLock(const std::string& path) {
    const std::string folder = parentPath(path);
    // The lock is on a separate file because a rename puts a new file at path, and a lock on the
    // replaced one would no longer keep later openers out.
    const std::string lockPath =
        (folder.empty() ? std::string() : folder + "/") + "." + fileName(path) + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

// "/a" gives "/", and a bare "b" gives an empty string, which callers take as the current folder.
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
