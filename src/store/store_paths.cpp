#include "store/store_paths.h"

#include "base/utf.h"
#include "util/well_known_folders.h"

namespace q7::store {

bool storePathBelow(int folderId, std::string& out) {
    NativeString folder;
    if (!getWellKnownFolder(folderId, folder) || !base::toUtf8(folder, out))
        return false;
    out += kStoreFolder;
    out += kStoreFileName;
    return true;
}

}  // namespace q7::store
