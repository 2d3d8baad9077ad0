#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace q7::platform {
namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The first variable holding an absolute path (relative values are ignored), else /tmp.
std::string baseFolder() {
    for (const char* var : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(var);
        if (value && value[0] == '/')
            return withoutTrailingSlash(value);
    }
    return "/tmp";
}

// The user's own subfolder of a shared base: a real folder (never a link) that only the
// user owns. One the user owns but left open to others is closed again.
bool privateSubfolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        errno = EACCES;
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok)
        errno = EACCES;
    return ok;
}

}  // namespace

bool perUserTempFolder(std::string& out) {
    const std::string base = baseFolder();
    struct stat st;
    if (::stat(base.c_str(), &st) != 0) {
        if (errno != ENOENT || !createDirectories(base) || ::stat(base.c_str(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (st.st_uid == ::geteuid() && (st.st_mode & kWritableByOthers) == 0) {
        out = base;
        return true;
    }
    // Others may plant names in the base (or it is someone else's): use our own folder.
    const std::string own =
        (base == "/" ? std::string() : base) + "/zelbo-" + std::to_string(::geteuid());
    if (!privateSubfolder(own))
        return false;
    out = own;
    return true;
}

}  // namespace q7::platform
