// VltRecord, one row of a store table as read back, and the record list the reads append
// to; the row callback that turns result rows into records; and the legacy record array
// (four heap C strings per record) with _vlt_freeRecordData, which releases it.
#pragma once

#include <string>
#include <vector>

struct VltRecord {
    std::string domain;
    std::string subDomain;
    std::string key;
    std::string value;        // the stored text, cipher text for data rows
    bool hasValue = false;    // the row had a value column that was not NULL
    std::string plainValue;   // set by reconciliation to the decrypted value
    bool considered = false;  // set by reconciliation once the row is paired
};

using VltRecordList = std::vector<VltRecord>;

// One entry of the legacy array: each text is allocated with malloc and may be null.
struct VltRecordData {
    char* domain;
    char* subDomain;
    char* key;
    char* value;
};

// Row callback of executeVltDataSQLQuery (sqlite3_exec form): context is a VltRecordList*.
// Takes the columns named domain, subDomain, key and value (in any ASCII case, as SQL names
// them); appends a record when at least one was taken. Always answers 0 so that execution
// goes on.
int sqlVltDataCallback(void* recordList, int columnCount, char** values, char** names);

// Frees every record of a null-terminated array and the array, and clears the pointer.
bool _vlt_freeRecordData(VltRecordData*** recordData);
