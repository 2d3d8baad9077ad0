// The record operations on an open VltRef: read the rows of vlt_data_v2 (fromV2) or
// vlt_data matching the non-empty ones of domain, subDomain and key (all empty: every
// row); write one value into vlt_data_v2 in the transaction named setValueTransaction (its
// trigger mirrors it into vlt_data), with the process's one-time repair of a store that
// refuses writes; delete a key, or with an empty key every key of a sub-domain. Every
// caller value is bound as a statement parameter. Values are stored as they are given.
// A read takes both tables in one read transaction, so that it never sees a write half
// made; a repair a read derives from what it saw is written only while the rows still hold
// exactly that, checked in the repair's own write transaction.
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

// Reads vlt_data_v2 into data and, when that worked, vlt_data into oldData, in one read
// transaction; each status as vld_getRecordsWithFields answers it (oldStatus is 0 when the
// first read failed and the second was not made).
void vld_getRecordsOfBothTables(VltRef* ref, const std::string& domain,
                                const std::string& subDomain, const std::string& key,
                                VltRecordList& data, VltStatus& dataStatus, VltRecordList& oldData,
                                VltStatus& oldStatus);

// Writes value at the address (into vlt_data_v2, mirrored by its trigger) in one write
// transaction that first reads both tables there again, and only when they still hold the
// rows seenData and seenOld (their values, NULL or not). written tells whether it was made;
// when it was, seenData and seenOld become what the tables hold now. No permission repair:
// a read never replaces the store.
VltStatus vld_repairValueWithFields(VltRef* ref, const std::string& domain,
                                    const std::string& subDomain, const std::string& key,
                                    const std::string& value, VltRecordList& seenData,
                                    VltRecordList& seenOld, bool& written);

// The process-wide one-time permission repair: true until a write has used it.
bool vld_permissionRepairAvailable();
