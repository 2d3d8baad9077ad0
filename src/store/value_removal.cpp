// vlt_removeValueForKey: one address deleted from both tables in one immediate
// transaction. The delete trigger mirrors a vlt_data_v2 delete into vlt_data, but a row
// that stands in vlt_data alone (an older store's) would answer reads again, so both
// tables are deleted from explicitly.
#include <sqlite3.h>

#include <string>

#include "log/print.h"
#include "store/sql_executor.h"
#include "store/store_connection.h"
#include "store/store_log.h"
#include "store/store_recovery.h"
#include "store/store_session.h"
#include "store/store_transaction.h"
#include "store/vlt_interface.h"

using enum VltStatus;

namespace {

using namespace q7::log;

constexpr char kRemoveTransaction[] = "removeValueTransaction";
constexpr char kBeginImmediatePrefix[] = "BEGIN IMMEDIATE TRANSACTION ";
constexpr const char* kDeletes[] = {
    "DELETE FROM vlt_data_v2 WHERE domain=? AND subDomain=? AND key=?",
    "DELETE FROM vlt_data WHERE domain=? AND subDomain=? AND key=?",
};

// Runs one bound delete; removed grows by the rows it took.
VltStatus deleteRows(q7::store::Connection& connection, const char* sql,
                     const std::string* const (&texts)[3], int& removed) {
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(connection.handle(), sql, -1, &raw, nullptr);
    q7::store::Statement statement(raw);
    if (prepared != SQLITE_OK)
        return q7::store::reportUnprepared(connection, sql, prepared, false);
    q7::store::BoundStatement bound(statement.get());
    for (const std::string* text : texts) {
        int error = 0;
        if (!bound.bind(*text, &error))
            return q7::store::reportUnprepared(connection, sql, error, false);
    }
    const VltStatus status = q7::store::runPrepared(connection, statement.get(), nullptr);
    if (status == kVldOk)
        removed += sqlite3_changes(connection.handle());
    return status;
}

// One attempt; on failure the transaction is rolled back and nothing is removed.
VltStatus removeOnce(VltRef* ref, const std::string& domain, const std::string& subDomain,
                     const std::string& key, int& removed) {
    removed = 0;
    if (!ref->connection)
        return kVldErrNotInitialized;
    q7::store::ScopedTransaction transaction(ref, kBeginImmediatePrefix, kRemoveTransaction);
    VltStatus status = transaction.begun();
    if (status != kVldOk) {
        errorA(fileLogger(), kVltTag,
               "Failed in begin remove transaction in vlt_removeValueForKey with error as : %d",
               vld_statusCode(status));
        return status;
    }
    const std::string* texts[3] = {&domain, &subDomain, &key};
    for (const char* sql : kDeletes) {
        if (status == kVldOk)
            status = deleteRows(*ref->connection, sql, texts, removed);
    }
    if (status == kVldOk) {
        status = transaction.commit();
        if (status == kVldOk)
            return kVldOk;
    }
    errorA(fileLogger(), kVltTag,
           "Failed in removing the value for key in vlt_removeValueForKey with error as : %d",
           vld_statusCode(status));
    removed = 0;
    return status;  // the transaction is rolled back as it goes
}

bool given(const char* text) {
    return text != nullptr && *text != '\0';
}

}  // namespace

int vlt_removeValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key) {
    traceA(fileLogger(), kVltTag, "Performing remove value for key ...");
    if (ref == nullptr || !given(domain) || !given(subDomain) || !given(key)) {
        errorA(fileLogger(), kVltTag, "Invalid arguments in remove value for key...");
        return kVltErrInvalidArgs;
    }
    if ((!ref->connection || ref->connection->handle() == nullptr) &&
        (vld_consumeRecreatedDB(ref) != kVldOk || !ref->connection)) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized, can not proceed for removeValue");
        return kVltErrFailed;
    }
    ref->answered = false;
    ref->answeredValue.clear();

    int removed = 0;
    VltStatus status = removeOnce(ref, domain, subDomain, key, removed);
    if (status != kVldOk) {
        if (!_vlt_handle_VLDReturnedStatus(ref, status))
            return kVltErrFailed;
        infoA(fileLogger(), kVltTag,
              "Initial call to remove the value was a failure, retrying after recovery");
        status = removeOnce(ref, domain, subDomain, key, removed);
        if (status != kVldOk) {
            infoA(fileLogger(), kVltTag, "Retried call to remove the value failed with error: %d",
                  vld_statusCode(status));
            return kVltErrFailed;
        }
    }
    if (removed == 0)
        return kVltErrNoRecord;
    infoA(fileLogger(), kVltTag,
          "Removed from vlt.db the fields domain:%s subdomain:%s key:%s in vlt_removeValueForKey",
          domain, subDomain, key);
    return kVltOk;
}
