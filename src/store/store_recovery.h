// Recovery of a reference whose store is damaged: set the file aside and create a new
// store at the same path, or, when another connection still holds the file, mark the
// reference pending and reopen and probe the old file at its next use. The probe writes
// and removes the record DummyDomain/DummySubDomain/DummyKey. vld_storeIsDamaged asks
// SQLite's own check of the whole file, a pass over all of it: it is asked only before a
// step that would change or drop stored rows on its own account.
#pragma once

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

VltStatus vld_tryDBDeleteRecreate(VltRef* ref);
VltStatus vld_consumeRecreatedDB(VltRef* ref);
VltStatus vld_probeWithDummyRecord(VltRef* ref);
bool vld_storeIsDamaged(VltRef* ref);
