#include "store/store_set_aside.h"

#include <cerrno>

#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/store_log.h"
#include "util/set_aside_copies.h"

namespace {

namespace fs = q7::platform;

bool present(const std::string& path) {
    return fs::entryKind(path) != fs::EntryKind::kAbsent;
}

}  // namespace

bool vld_setAsideStore(const std::string& path) {
    const std::vector<std::string>& companions = vld_storeCompanions();
    bool anything = present(path);
    for (const std::string& suffix : companions) anything = anything || present(path + suffix);
    if (!anything)
        return true;
    if (!vld_storeFolderIsPrivate(path))
        return false;

    // The lock file is the user's own regular file, or the lock is not taken.
    if (!vld_entryIsOwnFile(vld_lockPathFor(path)))
        return false;
    fs::StoreLock exclusive;
    if (!exclusive.tryAcquireExclusive(vld_lockPathFor(path))) {
        q7::log::warnA(fileLogger(), kVltTag,
                       "vlt.db is in use by another connection, it is not set aside, error:%d",
                       fs::lastError());
        return false;
    }
    bool movable = vld_entryIsMovable(path);
    for (const std::string& suffix : companions)
        movable = vld_entryIsMovable(path + suffix) && movable;
    std::string why;
    if (!movable || !q7::util::makeRoomForSetAside(path, companions, why)) {
        if (!why.empty())
            q7::log::errorA(fileLogger(), kVltTag, "vlt.db is not set aside: %s", why.c_str());
        return false;
    }
    const std::string bad = q7::util::setAsideName(path, 0);
    if (present(path) && !fs::renameNoReplace(path, bad)) {
        q7::log::errorA(fileLogger(), kVltTag, "Failed in setting aside vlt.db as %s, error:%d",
                        bad.c_str(), fs::lastError());
        return false;
    }
    for (const std::string& suffix : companions) {
        const std::string companion = path + suffix;
        if (present(companion) && !fs::renameNoReplace(companion, bad + suffix)) {
            q7::log::errorA(fileLogger(), kVltTag,
                            "Failed in setting aside %s beside vlt.db.bad, error:%d",
                            companion.c_str(), fs::lastError());
        }
    }
    fs::syncFolder(fs::parentPath(path));
    q7::log::infoA(fileLogger(), kVltTag, "Set damaged vlt.db aside as %s", bad.c_str());
    return true;
}

std::vector<std::string> vld_setAsideCopies(const std::string& path) {
    return q7::util::existingSetAsideCopies(path, vld_storeCompanions());
}
