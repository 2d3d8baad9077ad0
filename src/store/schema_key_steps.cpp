#include "store/schema_key_steps.h"

#include "log/print.h"
#include "store/key_set.h"
#include "store/record_operations.h"
#include "store/sql_executor.h"
#include "store/store_log.h"
#include "store/user_table_data_handler.h"
#include "store/value_cipher.h"

namespace {

using namespace q7::print;

constexpr char kSelectAllOldRows[] = "SELECT * from vlt_data ";

// A user-table statement carries a seed's cipher text under a key anyone can derive from
// the user name: a failure line shows the statement up to the value only.
std::string withoutValue(const std::string& statement) {
    const size_t valueStart = statement.find("','");
    if (valueStart == std::string::npos)
        return statement;
    return statement.substr(0, valueStart) + "','...')";
}

q7::store::ExecuteUserTableSql executorOf(VltRef* ref) {
    return [ref](const std::string& statement) {
        const std::string shown = withoutValue(statement);
        return executeGeneralSQLQuery(ref ? ref->connection.get() : nullptr, statement.c_str(),
                                      nullptr, shown.c_str());
    };
}

q7::store::ReadUserTableRows readerOf(VltRef* ref) {
    return [ref](const std::string& statement, std::vector<q7::store::UserTableRow>& rows) {
        VltRecordList records;
        const VltStatus status = executeVltDataSQLQuery(ref ? ref->connection.get() : nullptr,
                                                        statement.c_str(), &records);
        for (VltRecord& record : records)
            rows.push_back({std::move(record.key), std::move(record.value)});
        return status;
    };
}

void traceRowStep(const char* format, const VltRecord& record) {
    traceA(fileLogger(), kVltTag, format, record.domain.c_str(), record.subDomain.c_str(),
           record.key.c_str());
}

}  // namespace

int vlt_loadKeys(VltRef* ref) {
    return q7::store::vlt_loadKeys(
        [ref](std::vector<std::string>& keys) { return vld_getUserKeys(ref, keys); });
}

VltStatus vld_getUserKeys(VltRef* ref, std::vector<std::string>& keys) {
    if (ref == nullptr)
        return kVldErrInvalidArgs;
    return q7::store::vld_getUserKeys(readerOf(ref), ref->cachedUserKeys, keys);
}

VltStatus vld_setValueInUserTable(VltRef* ref, const std::string& key,
                                  const std::string& plainValue) {
    return q7::store::vld_setValueInUserTable(executorOf(ref), key, plainValue);
}

VltStatus vld_saveUserKeys(VltRef* ref) {
    return q7::store::vld_saveUserKeys(executorOf(ref));
}

VltStatus vld_DuplicateEntries(VltRef* ref) {
    // The upgrade runs inside the open, before the reference loads its keys: load them now
    // so that the rows can be opened (loading again later changes nothing).
    vlt_loadKeys(ref);
    VltRecordList records;
    VltStatus status =
        executeVltDataSQLQuery(ref ? ref->connection.get() : nullptr, kSelectAllOldRows, &records);
    infoA(fileLogger(), kVltTag, "Initiating duplication of entries from vlt_data to vlt_data_v2");
    for (size_t i = 0; i < records.size(); ++i) {
        const VltRecord& record = records[i];
        std::string plain;
        status = record.value.empty()
                     ? kVldOk
                     : q7::store::vld_tryDecrypting(record.value, plain, i == 0, {});
        if (status != kVldOk) {
            traceRowStep(
                "failed in vld_tryDecrypting in vld_DuplicateEntries for values as "
                "domain=%s, subdomain=%s, key=%s",
                record);
            continue;
        }
        // An empty value is stored as the empty text, without encryption.
        std::string cipher;
        status = plain.empty() ? kVldOk : q7::store::vld_EncryptWithMsig(plain, cipher);
        if (status != kVldOk) {
            traceRowStep(
                "failed in vld_EncryptWithMsig in vld_DuplicateEntries for values as "
                "domain=%s, subdomain=%s, key=%s",
                record);
            continue;
        }
        status = vld_setValueWithFields(ref, record.domain, record.subDomain, record.key, cipher);
        if (status != kVldOk) {
            traceRowStep(
                "failed in vld_setValueWithFields in vld_DuplicateEntries for values as "
                "domain=%s, subdomain=%s, key=%s",
                record);
        }
    }
    return status;
}
