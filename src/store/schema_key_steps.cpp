#include "store/schema_key_steps.h"

#include "log/print.h"
#include "store/record_operations.h"
#include "store/sql_executor.h"
#include "store/store_log.h"
#include "store/value_cipher.h"

using enum VltStatus;

namespace {

using namespace q7::log;

constexpr char kSelectAllOldRows[] = "SELECT * from vlt_data ";

// A user-table statement carries a seed's cipher text under a key anyone can derive from
// the user name: a failure line shows the statement up to the value only.
std::string withoutValue(const std::string& statement) {
    const size_t valueStart = statement.find("','");
    if (valueStart == std::string::npos)
        return statement;
    return statement.substr(0, valueStart) + "','...')";
}

void traceRowStep(const char* format, const VltRecord& record) {
    traceA(fileLogger(), kVltTag, format, record.domain.c_str(), record.subDomain.c_str(),
           record.key.c_str());
}

}  // namespace

namespace q7::store {

ExecuteUserTableSql userTableExecutor(VltRef* ref) {
    return [ref](const std::string& statement) {
        const std::string shown = withoutValue(statement);
        return executeGeneralSQLQuery(ref ? ref->connection.get() : nullptr, statement.c_str(),
                                      nullptr, shown.c_str());
    };
}

ReadUserTableRows userTableReader(VltRef* ref) {
    return [ref](const std::string& statement, std::vector<UserTableRow>& rows) {
        VltRecordList records;
        const VltStatus status = executeVltDataSQLQuery(ref ? ref->connection.get() : nullptr,
                                                        statement.c_str(), &records);
        for (VltRecord& record : records)
            rows.push_back({std::move(record.key), std::move(record.value)});
        return status;
    };
}

UserKeysReader userKeysReader(VltRef* ref) {
    return [ref](std::vector<std::string>& keys) {
        if (ref == nullptr)
            return kVldErrInvalidArgs;
        return vld_getUserKeys(userTableReader(ref), ref->cachedUserKeys, keys);
    };
}

}  // namespace q7::store

VltStatus vld_DuplicateEntries(VltRef* ref) {
    // The upgrade runs inside the open, before the reference loads its keys: load them now
    // so that the rows can be opened (loading again later changes nothing).
    q7::store::vlt_loadKeys(q7::store::userKeysReader(ref));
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
