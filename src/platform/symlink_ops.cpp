#include "platform/symlink_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace q7::platform {
namespace {

std::atomic<SymbolicLinkCreator> gCreator{nullptr};

}  // namespace

bool inspectEntry(const std::string& path, EntryInfo& out) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    out.isLink = S_ISLNK(st.st_mode);
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegularFile = S_ISREG(st.st_mode);
    out.ownedByCurrentUser = st.st_uid == ::geteuid();
    return true;
}

bool createSymbolicLink(const std::string& linkPath, const std::string& target) {
    if (SymbolicLinkCreator creator = gCreator.load())
        return creator(linkPath, target);
    return ::symlink(target.c_str(), linkPath.c_str()) == 0;
}

bool readSymbolicLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (buffer.size() >= (1u << 16)) {
            errno = ENAMETOOLONG;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void setSymbolicLinkCreatorForTesting(SymbolicLinkCreator creator) {
    gCreator.store(creator);
}

}  // namespace q7::platform
