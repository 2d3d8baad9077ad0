#include "platform/files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace q7::platform {
namespace {

std::atomic<SymbolicLinkCreator> gCreator{nullptr};

}  // namespace

bool inspectEntry(const std::string& path, EntryInfo& out) {
    bool own = false;
    const EntryKind kind = entryKind(path, nullptr, nullptr, &own);
    return EntryInfo::from(kind, own, out);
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
