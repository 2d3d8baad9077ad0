// The names a store file brings with it and the rule for using them: SQLite's "-journal",
// "-wal" and "-shm" companions, the lock file beside it, the folder it lies in, and the one
// link a store is opened through. Another user's entry at any of these names is never
// opened, written, moved or removed, and a link is never followed except the roaming
// migration's own link at the local path, which names exactly the roaming store path.
#pragma once

#include <string>
#include <vector>

#include "store/vlt_status.h"

namespace q7::platform {
enum class EntryKind;  // platform's store file primitives
}

// "-journal", "-wal", "-shm".
const std::vector<std::string>& vld_storeCompanions();

// The lock file beside a store.
std::string vld_lockPathFor(const std::string& path);

// The roaming store when path is the user's own link whose text is exactly the roaming
// store path (computed as the location does); path itself otherwise.
std::string vld_followMigrationLink(const std::string& path);

// The store's folder follows the rule of the .prefs folder: the user's own, and not open to
// group or others (repaired to 0700 when the user owns it). False, with the reason logged,
// when it is refused. A missing folder passes (it is made 0700 with the store); a path
// without a folder part names the working folder, taken as it is.
bool vld_storeFolderIsPrivate(const std::string& path);

// True when the store at path may be opened: the file is absent or the user's own entry
// (a damaged one of the user's, even a link or folder, is set aside rather than opened),
// and each companion and the lock file is absent or the user's own regular file. False,
// with the name and the reason logged, otherwise.
bool vld_storeNamesAreUsable(const std::string& path);
// The same, when the caller has just examined the store's own entry (its kind, never
// kUnknown, and whether it is the user's): only the companions and the lock file are
// examined again.
bool vld_storeNamesAreUsable(const std::string& path, q7::platform::EntryKind kind, bool own);

// The entry at name may be moved or removed by the store: absent or the user's own. False,
// with the reason logged, otherwise.
bool vld_entryIsMovable(const std::string& name);
// The entry at name may be opened by the store: absent or the user's own regular file.
// False, with the reason logged, otherwise.
bool vld_entryIsOwnFile(const std::string& name);

// True when the store at path may be replaced after status: it is absent or the user's
// own, and it is corrupt (18), or it could not be opened or written (11) and really refuses
// the user (it is not a regular file the user may read and write). An 11 that came from a
// full disk or a failing call on a usable file is no damage: that store stays.
bool vld_isReplaceableStore(VltStatus status, const std::string& path);
