// The record operations on an open VltRef: read the rows of vlt_data_v2 (fromV2) or
// vlt_data matching the non-empty ones of domain, subDomain and key (all empty: every
// row); write one value into vlt_data_v2 in the transaction named setValueTransaction (its
// trigger mirrors it into vlt_data), with the process's one-time repair of a store that
// refuses writes; delete a key, or with an empty key every key of a sub-domain. Every
// caller value is bound as a statement parameter. Values are stored as they are given.
#pragma once

#include <string>
#include <vector>

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

// Appends to records; wantedColumns must not be empty (every column is returned).
VltStatus vld_getRecordsWithFields(VltRef* ref, const std::vector<std::string>& wantedColumns,
                                   const std::string& domain, const std::string& subDomain,
                                   const std::string& key, VltRecordList& records, bool fromV2);
VltStatus vld_setValueWithFields(VltRef* ref, const std::string& domain,
                                 const std::string& subDomain, const std::string& key,
                                 const std::string& value);
VltStatus vld_deleteRecordWithFields(VltRef* ref, const std::string& domain,
                                     const std::string& subDomain, const std::string& key);

// The process-wide one-time permission repair: true until a write has used it.
bool vld_permissionRepairAvailable();
