// Where the store file lives. Normally "vlt.db" in "Zelbo/Vantu" below the local
// application-data folder. While the machine's user-specific identity setting is on, the
// file moves to the same place below the roaming folder and the local path becomes a link
// to it, so older readers of the local path reach the same file. The move itself
// (roaming_move.h) is safe across processes and kills; here the roaming folder is prepared,
// and refused when it is not the user's own.
#pragma once

#include <string>

#include "base/native_string.h"
#include "store/identity_flag.h"
#include "store/store_paths.h"

namespace q7::store {

// Results of vlt_migrateStoreToRoaming.
inline constexpr int kMigrationDone = 0;
inline constexpr int kMigrationNotStarted = -1;  // nothing was moved
inline constexpr int kMigrationReverted = -5;    // file work began and was undone

// The registry setting: on exactly when "Enabled" reads the single character "1".
bool vlt_isUserSpecificIdentityEnabled();

// The store path (UTF-8). With the flag on, migrates under keysLock and answers the roaming
// path when the migration succeeded, the local path otherwise. False only when the local
// folder cannot be had.
bool vlt_getDefaultStorePath(std::string& outPath);

// Moves the store at oldPath to the roaming folder and leaves a link at oldPath. outPath is
// the roaming path after a success and oldPath after every failure.
int vlt_migrateStoreToRoaming(const NativeString& oldPath, NativeString& outPath);

}  // namespace q7::store
