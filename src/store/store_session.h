// The database layer's session operations on a VltRef: open (creating or upgrading the
// schema, replacing a damaged file), open at a path with or without creation, close (with
// the busy rule), release; the named transactions are store_transaction.h. A store is opened only
// as a regular file (the roaming migration's link is followed to its target); the folder is created
// 0700 and the file 0600; every open connection holds a shared lock on "vlt.db.lock" beside it. A
// folder that is not the user's own, or another user's file at any of the store's names
// (store_names.h), fails the open with 11 and stays as it is. Only a store of the user's
// that is corrupt (18) or that cannot be opened or written for want of permission (11) is
// replaced, and only by setting it aside (store_set_aside.h).
#pragma once

#include <string>

#include "store/store_transaction.h"
#include "store/vlt_ref.h"
#include "store/vlt_status.h"

VltStatus vld_openSession(VltRef* ref, const char* path);
VltStatus vld_initDbWithPath(VltRef* ref, const char* path, bool createIfMissing);
VltStatus vld_closeSession(VltRef* ref);
void vld_releaseRef(VltRef* ref);
