// The reconciliation of the two data tables on every read: the rows of vlt_data_v2 (data)
// and of vlt_data (oldData) for one address are paired; where they disagree the vlt_data
// value wins, is decrypted with the key set and written back through vlt_data_v2 under
// key2; unpaired rows of either table are written so that both tables hold them. Decrypted
// values are kept in the records' plainValue, and rows copied from vlt_data are appended
// to data. Never stops a read: 0, or -1 when a step failed.
#pragma once

#include "store/vlt_record.h"
#include "store/vlt_ref.h"

int compareAndCorrectDBEntries(VltRef* ref, VltRecordList& data, VltRecordList& oldData);
