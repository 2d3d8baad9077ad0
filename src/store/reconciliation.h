// The reconciliation of the two data tables on every read: the rows of vlt_data_v2 (data)
// and of vlt_data (oldData) for one address are paired; where they disagree the vlt_data
// value wins, is decrypted with the key set and written back through vlt_data_v2 under
// key2; unpaired rows of either table are written so that both tables hold them. Every
// write goes through repairs, so it is made only while the rows still hold what the read
// saw. A row that no key opens, or that holds no value, is never rewritten: it stays as it
// is, and a vlt_data row of that kind still joins data, so that the read answers from it.
// Decrypted values are kept in the records' plainValue. Never stops a read: 0, or -1 when
// a step failed.
#pragma once

#include "store/row_repair.h"
#include "store/vlt_record.h"

int compareAndCorrectDBEntries(q7::store::RowRepair& repairs, VltRecordList& data,
                               VltRecordList& oldData);
