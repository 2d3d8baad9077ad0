// The database layer's session operations on a VltRef: open (creating or upgrading the
// schema, replacing a damaged file), open at a path with or without creation, close (with
// the busy rule), release, and named transactions. A store is opened only as a regular file
// (the roaming migration's link is followed to its target); the folder is created 0700 and
// the file 0600; every open connection holds a shared lock on "vlt.db.lock" beside it.
// Only a store that is corrupt (18) or that cannot be opened or written for want of
// permission (11) is replaced, and only by setting it aside (store_set_aside.h).
#pragma once

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

VltStatus vld_openSession(VltRef* ref, const char* path);
VltStatus vld_initDbWithPath(VltRef* ref, const char* path, bool createIfMissing);
VltStatus vld_closeSession(VltRef* ref);
void vld_releaseRef(VltRef* ref);

// Runs prefix + '"' + name + '"'. The name must not hold a double quote.
VltStatus vld_beginTransaction(VltRef* ref, const char* prefix, const char* name);
VltStatus vld_rollbackTransaction(VltRef* ref, const char* name);
VltStatus vld_endTransaction(VltRef* ref, const char* name);

// True for the statuses after which a store file may be replaced.
inline bool vld_isReplaceableStatus(VltStatus status) {
    return status == kVldErrCorrupt || status == kVldErrAuth;
}
