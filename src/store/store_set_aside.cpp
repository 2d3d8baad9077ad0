#include "store/store_set_aside.h"

#include <cerrno>

#include "log/print.h"
#include "platform/file_ops.h"
#include "platform/store_files.h"
#include "store/store_log.h"

namespace {

namespace fs = q7::platform;

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

bool present(const std::string& path) {
    return fs::entryKind(path) != fs::EntryKind::kAbsent;
}

}  // namespace

std::string vld_lockPathFor(const std::string& path) {
    return path + ".lock";
}

bool vld_setAsideStore(const std::string& path) {
    bool anything = present(path);
    for (const char* suffix : kCompanions) anything = anything || present(path + suffix);
    if (!anything)
        return true;

    fs::StoreLock exclusive;
    if (!exclusive.tryAcquireExclusive(vld_lockPathFor(path))) {
        q7::print::warnA(fileLogger(), kVltTag,
                         "vlt.db is in use by another connection, it is not set aside, error:%d",
                         errno);
        return false;
    }
    const std::string bad = path + ".bad";
    if (present(path) && !fs::renameReplacing(path, bad)) {
        q7::print::errorA(fileLogger(), kVltTag, "Failed in setting aside vlt.db as %s, error:%d",
                          bad.c_str(), errno);
        return false;
    }
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        // A companion of an older set-aside file would otherwise be read with the new one.
        const bool moved = present(companion) ? fs::renameReplacing(companion, bad + suffix)
                                              : fs::removeEntry(bad + suffix);
        if (!moved) {
            q7::print::errorA(fileLogger(), kVltTag,
                              "Failed in setting aside %s beside vlt.db.bad, error:%d",
                              companion.c_str(), errno);
        }
    }
    fs::syncFolder(fs::parentPath(path));
    q7::print::infoA(fileLogger(), kVltTag, "Set damaged vlt.db aside as %s", bad.c_str());
    return true;
}
