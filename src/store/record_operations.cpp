#include "store/record_operations.h"

#include <atomic>

#include "log/print.h"
#include "store/schema_sql.h"
#include "store/session_reopen.h"
#include "store/sql_executor.h"
#include "store/store_log.h"
#include "store/store_names.h"
#include "store/store_transaction.h"

using enum VltStatus;

namespace {

using q7::store::BoundStatement;
using q7::store::CachedSql;
using q7::store::Connection;
using q7::store::ScopedTransaction;
using namespace q7::log;

constexpr char kSetTransaction[] = "setValueTransaction";
constexpr char kReadTransaction[] = "getValueTransaction";
constexpr char kRepairTransaction[] = "repairValueTransaction";
// Takes the write lock at once: a transaction that reads and then writes would otherwise
// meet another reader turned writer with a busy answer that no waiting resolves.
constexpr char kBeginWritePrefix[] = "BEGIN IMMEDIATE TRANSACTION ";

std::atomic<bool> permissionRepairAvailable{true};

constexpr unsigned kDomainBit = 1;
constexpr unsigned kSubDomainBit = 2;
constexpr unsigned kKeyBit = 4;
constexpr unsigned kV2Bit = 8;

// The select of one table under the row condition of the fields in mask.
constexpr const char* kSelects[16] = {
    "SELECT * FROM vlt_data",
    "SELECT * FROM vlt_data WHERE domain=?",
    "SELECT * FROM vlt_data WHERE subDomain=?",
    "SELECT * FROM vlt_data WHERE domain=? AND subDomain=?",
    "SELECT * FROM vlt_data WHERE key=?",
    "SELECT * FROM vlt_data WHERE domain=? AND key=?",
    "SELECT * FROM vlt_data WHERE subDomain=? AND key=?",
    "SELECT * FROM vlt_data WHERE domain=? AND subDomain=? AND key=?",
    "SELECT * FROM vlt_data_v2",
    "SELECT * FROM vlt_data_v2 WHERE domain=?",
    "SELECT * FROM vlt_data_v2 WHERE subDomain=?",
    "SELECT * FROM vlt_data_v2 WHERE domain=? AND subDomain=?",
    "SELECT * FROM vlt_data_v2 WHERE key=?",
    "SELECT * FROM vlt_data_v2 WHERE domain=? AND key=?",
    "SELECT * FROM vlt_data_v2 WHERE subDomain=? AND key=?",
    "SELECT * FROM vlt_data_v2 WHERE domain=? AND subDomain=? AND key=?",
};
constexpr char kUpsert[] =
    "INSERT OR REPLACE INTO vlt_data_v2 (domain, subDomain, key, value) VALUES (?, ?, ?, ?)";
constexpr char kDeleteSubDomain[] = "DELETE FROM vlt_data_v2 WHERE domain=? AND subDomain=?";
constexpr char kDeleteKey[] = "DELETE FROM vlt_data_v2 WHERE domain=? AND subDomain=? AND key=?";

// Prepares (once per connection), binds the texts in order and runs one statement.
VltStatus runCached(Connection& connection, CachedSql id, const char* sql,
                    const std::string* const* texts, size_t count, VltRecordList* rows) {
    int error = 0;
    sqlite3_stmt* statement = connection.statement(id, sql, &error);
    if (statement == nullptr)
        return q7::store::reportUnprepared(connection, sql, error, rows != nullptr);
    BoundStatement bound(statement);
    for (size_t i = 0; i < count; ++i) {
        if (!bound.bind(*texts[i], &error))
            return q7::store::reportUnprepared(connection, sql, error, rows != nullptr);
    }
    return q7::store::runPrepared(connection, statement, rows);
}

// The repair of a store that refuses a write: set it aside and start a new one at the
// same path; the caller repeats the write.
void repairUnwritableStore(VltRef* ref, ScopedTransaction& transaction) {
    infoA(fileLogger(), kVltTag, "Permission issue while setting value in database");
    transaction.rollback();
    vld_replaceUnwritableStore(ref);
}

// The same rows, compared by what a repair rests on: how many, and each value (NULL or not).
bool sameRows(const VltRecordList& a, const VltRecordList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].hasValue != b[i].hasValue || a[i].value != b[i].value)
            return false;
    }
    return true;
}

// The lines of a write transaction, each naming the operation that runs it.
VltStatus beginWrite(const ScopedTransaction& transaction, const char* operation) {
    const VltStatus status = transaction.begun();
    if (status == kVldOk)
        return kVldOk;
    errorA(fileLogger(), kVltTag, "Failed in begin set transaction in %s with error as : %d",
           operation, vld_statusCode(status));
    return kVldErrTransaction;
}

// A failed step: logged, and the transaction rolled back.
VltStatus failWrite(ScopedTransaction& transaction, VltStatus status, const char* operation) {
    errorA(fileLogger(), kVltTag, "Failed in setting value for key in %s with error as : %d",
           operation, vld_statusCode(status));
    if (transaction.rollback() != kVldOk)
        errorA(fileLogger(), kVltTag, "Failed in rollback set transaction in %s", operation);
    return status;
}

// A commit that did not happen leaves nothing half-done for the next use: the transaction
// is rolled back as it goes.
VltStatus commitWrite(ScopedTransaction& transaction, const char* operation) {
    const VltStatus status = transaction.commit();
    if (status == kVldOk)
        return kVldOk;
    errorA(fileLogger(), kVltTag, "Failed in end set transaction in %s with error: %d", operation,
           vld_statusCode(status));
    return kVldErrTransaction;
}

}  // namespace

void vld_getRecordsOfBothTables(VltRef* ref, const std::string& domain,
                                const std::string& subDomain, const std::string& key,
                                VltRecordList& data, VltStatus& dataStatus, VltRecordList& oldData,
                                VltStatus& oldStatus) {
    static const std::vector<std::string> kValueColumn = {"value"};
    oldStatus = kVldOk;
    ScopedTransaction transaction(ref, q7::store::kBeginPrefix, kReadTransaction);
    dataStatus = transaction.begun();
    if (dataStatus != kVldOk)
        return;
    dataStatus = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, data, true);
    if (dataStatus == kVldOk)
        oldStatus =
            vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, oldData, false);
    transaction.commit();  // it wrote nothing: a failed end is only rolled back
}

VltStatus vld_repairValueWithFields(VltRef* ref, const std::string& domain,
                                    const std::string& subDomain, const std::string& key,
                                    const std::string& value, VltRecordList& seenData,
                                    VltRecordList& seenOld, bool& written) {
    static const std::vector<std::string> kValueColumn = {"value"};
    written = false;
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized in vld_setValueWithFields");
        return kVldErrNotInitialized;
    }
    if (domain.empty() || subDomain.empty() || key.empty()) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to vld_setValueWithFields");
        return kVldErrInvalidArgs;
    }
    ScopedTransaction transaction(ref, kBeginWritePrefix, kRepairTransaction);
    VltStatus status = beginWrite(transaction, "vld_setValueWithFields");
    if (status != kVldOk)
        return status;
    VltRecordList data;
    VltRecordList oldData;
    status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, data, true);
    if (status == kVldOk)
        status =
            vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, oldData, false);
    if (status != kVldOk) {
        transaction.commit();
        return status;
    }
    if (!sameRows(data, seenData) || !sameRows(oldData, seenOld)) {
        // Written since it was read: what the reader saw is no longer the store's, and what
        // stands there now is newer than the repair.
        infoA(fileLogger(), kVltTag,
              "Rows changed since they were read, no repair for domain=%s, subDomain=%s, key=%s",
              domain.c_str(), subDomain.c_str(), key.c_str());
        transaction.commit();
        return kVldOk;
    }
    const std::string* texts[] = {&domain, &subDomain, &key, &value};
    status = runCached(*ref->connection, CachedSql::kUpsert, kUpsert, texts, 4, nullptr);
    if (status == kVldOk) {
        data.clear();
        oldData.clear();
        status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, data, true);
        if (status == kVldOk)
            status =
                vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, oldData, false);
    }
    if (status != kVldOk)
        return failWrite(transaction, status, "vld_setValueWithFields");
    status = commitWrite(transaction, "vld_setValueWithFields");
    if (status != kVldOk)
        return status;
    written = true;
    seenData = std::move(data);
    seenOld = std::move(oldData);
    return kVldOk;
}

bool vld_permissionRepairAvailable() {
    return permissionRepairAvailable.load();
}

VltStatus vld_getRecordsWithFields(VltRef* ref, const std::vector<std::string>& wantedColumns,
                                   const std::string& domain, const std::string& subDomain,
                                   const std::string& key, VltRecordList& records, bool fromV2) {
    if (wantedColumns.empty()) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to vld_getRecordsWithFields");
        return kVldErrInvalidArgs;
    }
    unsigned mask = fromV2 ? kV2Bit : 0;
    const std::string* texts[3];
    size_t count = 0;
    if (!domain.empty()) {
        mask |= kDomainBit;
        texts[count++] = &domain;
    }
    if (!subDomain.empty()) {
        mask |= kSubDomainBit;
        texts[count++] = &subDomain;
    }
    if (!key.empty()) {
        mask |= kKeyBit;
        texts[count++] = &key;
    }
    if ((mask & ~kV2Bit) == 0) {
        debugA(fileLogger(), kVltTag,
               "since all where clauses are empty, not required to create where clause");
    }
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to executeVltDataSQLQuery");
        return kVldErrInvalidArgs;
    }
    return runCached(*ref->connection, static_cast<CachedSql>(mask), kSelects[mask], texts, count,
                     &records);
}

VltStatus vld_setValueWithFields(VltRef* ref, const std::string& domain,
                                 const std::string& subDomain, const std::string& key,
                                 const std::string& value) {
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized in vld_setValueWithFields");
        return kVldErrNotInitialized;
    }
    if (domain.empty() || subDomain.empty() || key.empty()) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to vld_setValueWithFields");
        return kVldErrInvalidArgs;
    }
    ScopedTransaction transaction(ref, q7::store::kBeginPrefix, kSetTransaction);
    VltStatus status = beginWrite(transaction, "vld_setValueWithFields");
    if (status != kVldOk)
        return status;
    const std::string* texts[] = {&domain, &subDomain, &key, &value};
    status = runCached(*ref->connection, CachedSql::kUpsert, kUpsert, texts, 4, nullptr);
    if (status == kVldOk)
        return commitWrite(transaction, "vld_setValueWithFields");
    if (status == kVldErrAuth && vld_isReplaceableStore(status, ref->dbPath) &&
        permissionRepairAvailable.exchange(false)) {
        repairUnwritableStore(ref, transaction);
        return kVldErrAuth;
    }
    return failWrite(transaction, status, "vld_setValueWithFields");
}

VltStatus vld_deleteRecordWithFields(VltRef* ref, const std::string& domain,
                                     const std::string& subDomain, const std::string& key) {
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized in vld_deleteRecordWithFields");
        return kVldErrNotInitialized;
    }
    if (domain.empty() || subDomain.empty()) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to vld_deleteRecordWithFields");
        return kVldErrInvalidArgs;
    }
    ScopedTransaction transaction(ref, q7::store::kBeginPrefix, kSetTransaction);
    VltStatus status = beginWrite(transaction, "vld_deleteRecordWithFields");
    if (status != kVldOk)
        return status;
    const std::string* texts[] = {&domain, &subDomain, &key};
    status = key.empty() ? runCached(*ref->connection, CachedSql::kDeleteSubDomain,
                                     kDeleteSubDomain, texts, 2, nullptr)
                         : runCached(*ref->connection, CachedSql::kDeleteKey, kDeleteKey, texts, 3,
                                     nullptr);
    if (status != kVldOk)
        return failWrite(transaction, status, "vld_deleteRecordWithFields");
    return commitWrite(transaction, "vld_deleteRecordWithFields");
}
