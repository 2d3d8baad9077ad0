#include "store/store_location.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include "base/utf.h"
#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/key_set.h"
#include "store/roaming_move.h"
#include "util/file_utils.h"
#include "util/registry_reader.h"
#include "util/well_known_folders.h"

namespace q7::store {
namespace {

namespace fs = q7::platform;

constexpr const char* kTag = "VLT";
constexpr char kSettingKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo\\Identity\\UserSpecificIdentity";
constexpr char kSettingValue[] = "Enabled";
// The store folder's components below the application-data folder, outermost first.
constexpr const char* kStoreFolderParts[] = {"/Zelbo", "/Vantu"};

std::atomic<bool> gUserSpecificIdentity{false};

// Creates the store folder below roaming, one component at a time, and accepts only real
// folders of the current user: a link or someone else's folder there could redirect the
// store.
bool prepareRoamingFolder(const std::string& roaming, std::string& folder) {
    folder = roaming;
    for (const char* part : kStoreFolderParts) {
        folder += part;
        fs::EntryInfo entry;
        if (!fs::inspectEntry(folder, entry)) {
            if (!Utilities::createDirectoryPath(base::toNative(folder)) ||
                !fs::inspectEntry(folder, entry)) {
                log::errorA(fileLogger(), kTag,
                            "Error occured while creating base directory for roaming profile");
                return false;
            }
        }
        if (entry.isLink || !entry.isDirectory || !entry.ownedByCurrentUser) {
            log::errorA(fileLogger(), kTag,
                        "Roaming folder %s is not a folder of the current user, migration "
                        "refused",
                        folder.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

bool vlt_isUserSpecificIdentityEnabled() {
    std::string text;
    return readRegistryString(kSettingKey, kSettingValue, text) && text == "1";
}

void setUserSpecificIdentityFlag(bool on) {
    gUserSpecificIdentity.store(on);
}

bool userSpecificIdentityFlag() {
    return gUserSpecificIdentity.load();
}

bool vlt_getDefaultStorePath(std::string& outPath) {
    NativeString local;
    if (!getWellKnownFolder(kWkfLocalAppData, local)) {
        log::errorA(fileLogger(), kTag, "failed to get user specific Folder path ...");
        return false;
    }
    std::string path;
    if (!base::toUtf8(local, path)) {
        log::errorA(fileLogger(), kTag,
                    "failed to convert user specific Folder path from nativestring to string ");
        return false;
    }
    path += kStoreFolder;
    path += kStoreFileName;

    if (userSpecificIdentityFlag()) {
        const platform::LockGuard<platform::Mutex> guard(keysLock());
        NativeString widePath;
        if (!base::toNative(path, widePath)) {
            log::errorA(fileLogger(), kTag,
                        "Failed to convert VLTPath from String to NativeString");
        } else {
            NativeString movedPath;
            if (vlt_migrateStoreToRoaming(widePath, movedPath) != kMigrationDone)
                log::errorA(fileLogger(), kTag, "Failed in updating location of VLTDb to roaming");
            std::string narrow;
            if (base::toUtf8(movedPath, narrow)) {
                path = std::move(narrow);
            } else {
                log::errorA(fileLogger(), kTag,
                            "Unable to convert new path from NativeString to String");
            }
        }
    }
    outPath = std::move(path);
    return true;
}

int vlt_migrateStoreToRoaming(const NativeString& oldPath, NativeString& outPath) {
    outPath = oldPath;
    NativeString roaming;
    if (!getWellKnownFolder(kWkfRoamingAppData, roaming)) {
        log::errorA(fileLogger(), kTag, "Unable to get User AppData Roaming Path");
        return kMigrationNotStarted;
    }
    std::string roamingNarrow;
    std::string oldNarrow;
    if (!base::toUtf8(roaming, roamingNarrow) || !base::toUtf8(oldPath, oldNarrow)) {
        log::errorA(fileLogger(), kTag,
                    "Unable to get String from Native string for Roaming Path Creation");
        return kMigrationNotStarted;
    }
    std::string folder;
    if (!prepareRoamingFolder(roamingNarrow, folder))
        return kMigrationNotStarted;
    const std::string newNarrow = folder + kStoreFileName;
    NativeString newPath;
    if (!base::toNative(newNarrow, newPath)) {
        log::errorA(fileLogger(), kTag,
                    "Unable to get Native String from String for roaming profile");
        return kMigrationNotStarted;
    }

    switch (moveStoreToRoaming(oldNarrow, newNarrow)) {
        case MoveResult::kDone:
            outPath = newPath;
            return kMigrationDone;
        case MoveResult::kNotStarted:
            return kMigrationNotStarted;
        case MoveResult::kReverted:
            break;
    }
    return kMigrationReverted;
}

}  // namespace q7::store
