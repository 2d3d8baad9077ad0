#include "store/store_names.h"

#include <cerrno>

#include "base/utf.h"
#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/store_location.h"
#include "store/store_log.h"
#include "util/well_known_folders.h"

using enum VltStatus;

namespace {

namespace fs = q7::platform;
using namespace q7::log;

enum class Use { kMove, kOpen };

// Logs why the entry at name is not used as use needs; true when it may be.
bool usable(const std::string& name, Use use) {
    bool own = false;
    const fs::EntryKind kind = fs::entryKind(name, nullptr, nullptr, &own);
    if (kind == fs::EntryKind::kAbsent)
        return true;
    if (kind == fs::EntryKind::kUnknown) {
        warnA(fileLogger(), kVltTag, "%s cannot be examined, error:%d, it is not used",
              name.c_str(), fs::lastError());
        return false;
    }
    if (!own) {
        warnA(fileLogger(), kVltTag, "%s belongs to another user, it is not used", name.c_str());
        return false;
    }
    if (use == Use::kOpen && kind != fs::EntryKind::kRegular) {
        warnA(fileLogger(), kVltTag, "%s is not a regular file, it is not used", name.c_str());
        return false;
    }
    return true;
}

}  // namespace

const std::vector<std::string>& vld_storeCompanions() {
    static const std::vector<std::string> companions{"-journal", "-wal", "-shm"};
    return companions;
}

std::string vld_lockPathFor(const std::string& path) {
    return path + ".lock";
}

std::string vld_followMigrationLink(const std::string& path) {
    bool own = false;
    if (fs::entryKind(path, nullptr, nullptr, &own) != fs::EntryKind::kLink || !own)
        return path;
    std::string target;
    NativeString roaming;
    std::string roamingStore;
    if (!fs::readSymbolicLink(path, target) || !getWellKnownFolder(kWkfRoamingAppData, roaming) ||
        !q7::base::toUtf8(roaming, roamingStore)) {
        return path;
    }
    roamingStore += q7::store::kStoreFolder;
    roamingStore += q7::store::kStoreFileName;
    return target == roamingStore ? target : path;
}

bool vld_storeFolderIsPrivate(const std::string& path) {
    const std::string folder = fs::parentPath(path);
    if (folder.empty())
        return true;
    // A missing folder is made private when the store is created in it.
    if (fs::privateFolder(folder, false) != fs::FolderResult::kRefused)
        return true;
    warnA(fileLogger(), kVltTag,
          "The folder %s is not the user's own private folder, the store is not used",
          folder.c_str());
    return false;
}

bool vld_storeNamesAreUsable(const std::string& path) {
    bool ok = usable(path, Use::kMove);
    for (const std::string& suffix : vld_storeCompanions())
        ok = usable(path + suffix, Use::kOpen) && ok;
    return usable(vld_lockPathFor(path), Use::kOpen) && ok;
}

bool vld_entryIsMovable(const std::string& name) {
    return usable(name, Use::kMove);
}

bool vld_entryIsOwnFile(const std::string& name) {
    return usable(name, Use::kOpen);
}

bool vld_isReplaceableStore(VltStatus status, const std::string& path) {
    bool own = false;
    const fs::EntryKind kind = fs::entryKind(path, nullptr, nullptr, &own);
    if (kind != fs::EntryKind::kAbsent && !own)
        return false;  // another user's file is never moved
    // The roaming move's own link is the way to the store, never damage.
    if (kind == fs::EntryKind::kLink && vld_followMigrationLink(path) != path)
        return false;
    if (status == kVldErrCorrupt)
        return true;
    return status == kVldErrAuth &&
           !(kind == fs::EntryKind::kRegular && fs::userMayReadAndWrite(path));
}
