// The store's schema steps, run on every successful open: reading the schema versions,
// deciding between a new schema, adding the missing tables to an older store, and the
// version check of a complete one. Each takes an open reference and answers a VltStatus.
#pragma once

#include <string>

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

VltStatus vld_getVldSchemaVersion(VltRef* ref, std::string* version, std::string* compatibility);
VltStatus vld_createUpdateDb(VltRef* ref);
VltStatus vld_createVLDSchema(VltRef* ref);
VltStatus vld_createDupAndTrigger(VltRef* ref);
VltStatus vld_createVLD_Dup_Table(VltRef* ref);
VltStatus vld_createUserTable(VltRef* ref, bool ownTransaction);
VltStatus vld_updateVLDSchema(VltRef* ref);
