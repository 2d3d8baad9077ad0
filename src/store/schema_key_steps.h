// The store steps that need the key set, on an open VltRef: loading the key set (the user
// key table read through the reference's connection, its keys cached on the reference),
// saving the user key seeds into vlt_user, writing one row of vlt_user, and copying an old
// store's vlt_data rows into vlt_data_v2 re-encrypted with key2.
#pragma once

#include <string>
#include <vector>

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

// Always 0: a missing key only narrows the decryption fallback.
int vlt_loadKeys(VltRef* ref);
VltStatus vld_getUserKeys(VltRef* ref, std::vector<std::string>& keys);
VltStatus vld_setValueInUserTable(VltRef* ref, const std::string& key,
                                  const std::string& plainValue);
VltStatus vld_saveUserKeys(VltRef* ref);

// Rows that no key opens stay only in vlt_data. The status of the last row's last step, or
// the read's status when there were no rows.
VltStatus vld_DuplicateEntries(VltRef* ref);
