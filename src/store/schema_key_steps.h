// The two schema steps that need the key set: copying an old store's vlt_data rows into
// vlt_data_v2 re-encrypted, and saving the user key seeds into vlt_user. Until the key set
// is built in they leave the store as it is and answer 0, so an old store keeps its
// vlt_data rows untouched.
#pragma once

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

VltStatus vld_DuplicateEntries(VltRef* ref);
VltStatus vld_saveUserKeys(VltRef* ref);
