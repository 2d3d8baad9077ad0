// What the layers below the session need from it: opening a reference's store again. The
// session provides these (store_session.cpp), so that the transactions and the record
// operations need not include it: its open runs the schema steps, whose upgrade writes
// records.
#pragma once

#include "store/vlt_ref.h"

// After a failed statement: when the store was moved while this connection was open (by a
// process that did not wait for it), the connection is on the old file, so the store is
// opened again at its path, which now leads to the moved store.
void vld_reopenIfMoved(VltRef* ref);

// The repair of a store that refuses writes: close the connection, set the file aside and
// create a new store at the same path. The lines say which step failed.
void vld_replaceUnwritableStore(VltRef* ref);
