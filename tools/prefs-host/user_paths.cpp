#include "user_paths.h"

#include <filesystem>
#include <system_error>

#include "base/utf.h"
#include "log/log_file_text.h"
#include "prefs/prefs_files.h"
#include "store/store_location.h"
#include "util/well_known_folders.h"

namespace prefshost {
namespace {

std::string storeBelow(int folderId) {
    NativeString folder;
    std::string out;
    if (!getWellKnownFolder(folderId, folder) || !q7::base::toUtf8(folder, out))
        return {};
    return out + q7::store::kStoreFolder + q7::store::kStoreFileName;
}

}  // namespace

UserPaths userPaths() {
    UserPaths paths;
    NativeString file;
    if (q7::prefs::prefsFilePath(u"APP", u"default", file)) {
        const std::string path = q7::base::toUtf8(file);
        paths.prefsFolder = path.substr(0, path.find_last_of("/\\"));
    }
    paths.store = storeBelow(kWkfLocalAppData);
    paths.roamingStore = storeBelow(kWkfRoamingAppData);
    q7::log::logFilePath(paths.log);
    return paths;
}

bool secureStorePresent() {
    const std::string store = storeBelow(kWkfLocalAppData);
    std::error_code error;
    return !store.empty() &&
           std::filesystem::symlink_status(std::filesystem::u8path(store), error).type() !=
               std::filesystem::file_type::not_found;
}

}  // namespace prefshost
