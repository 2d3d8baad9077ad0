// VltRef, the store reference: the open connection (with its lock and prepared
// statements), the user keys cached from the user key table, the user-table flag copied at
// open, the path of the database as last opened, the pending-recreation mark of recovery,
// the location computed at creation, and the legacy record array released at release time.
// The user-specific identity flag it copies is the process-wide one of identity_flag.h.
// A reference belongs to one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/store_connection.h"
#include "store/vlt_record.h"

struct VltRef {
    // Null while no database is open; a failed open leaves its failed connection here.
    std::unique_ptr<q7::store::Connection> connection;
    std::vector<std::string> cachedUserKeys;
    bool userTableEnabled = false;
    std::string dbPath;
    bool recreatePending = false;
    std::string location;
    VltRecordData** recordData = nullptr;
    // Whether creating the reference initialised the component runtime, which its release
    // then undoes (a thread in the other model is left as it is).
    bool comInitialized = false;
    // The last answer of vlt_getValueForKey and its address, field by field (any byte may
    // stand in a field, so no joined text could tell two addresses apart), so that the read
    // that follows a size query answers the same value without reading and decrypting
    // again; a write through the reference forgets it.
    bool answered = false;
    std::string answeredDomain;
    std::string answeredSubDomain;
    std::string answeredKey;
    std::string answeredValue;
};
