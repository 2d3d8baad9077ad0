// The store steps that need the key set, on an open VltRef: the user key table reached
// through the reference's connection (the seed writer, the seed reader, and the key reader
// that vlt_loadKeys asks, its keys cached on the reference), and copying an old store's
// vlt_data rows into vlt_data_v2 re-encrypted with key2.
#pragma once

#include "store/key_set.h"
#include "store/user_table_data_handler.h"
#include "store/vlt_ref.h"
#include "store/vlt_status.h"

namespace q7::store {

// Runs a user-table statement on the reference's connection; a failure line shows the
// statement up to the value only.
ExecuteUserTableSql userTableExecutor(VltRef* ref);
// Reads user-table rows through the reference's connection.
ReadUserTableRows userTableReader(VltRef* ref);
// vld_getUserKeys on the reference's connection and with its cached keys; 10 without one.
UserKeysReader userKeysReader(VltRef* ref);

}  // namespace q7::store

// Rows that no key opens stay only in vlt_data. The status of the last row's last step, or
// the read's status when there were no rows.
VltStatus vld_DuplicateEntries(VltRef* ref);
