// vlt_setValueForKeyIfAbsent: a write that never replaces a record. It takes the store's
// write lock first (BEGIN IMMEDIATE), so between its look at both tables and its insert no
// other connection can write the address.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "log/print.h"
#include "store/record_operations.h"
#include "store/sql_executor.h"
#include "store/store_connection.h"
#include "store/store_log.h"
#include "store/store_recovery.h"
#include "store/store_session.h"
#include "store/store_transaction.h"
#include "store/value_cipher.h"
#include "store/vlt_interface.h"

using enum VltStatus;

namespace {

using namespace q7::log;

constexpr char kAddTransaction[] = "addValueTransaction";
constexpr char kBeginImmediatePrefix[] = "BEGIN IMMEDIATE TRANSACTION ";
// A plain insert: were a row there after all, the insert fails rather than replacing it.
constexpr char kInsert[] =
    "INSERT INTO vlt_data_v2 (domain, subDomain, key, value) VALUES (?, ?, ?, ?)";

const std::vector<std::string> kValueColumn = {"value"};

VltStatus insertRow(q7::store::Connection& connection, const std::string* const (&texts)[4]) {
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(connection.handle(), kInsert, -1, &raw, nullptr);
    q7::store::Statement statement(raw);
    if (prepared != SQLITE_OK)
        return q7::store::reportUnprepared(connection, kInsert, prepared, false);
    q7::store::BoundStatement bound(statement.get());
    for (const std::string* text : texts) {
        int error = 0;
        if (!bound.bind(*text, &error))
            return q7::store::reportUnprepared(connection, kInsert, error, false);
    }
    return q7::store::runPrepared(connection, statement.get(), nullptr);
}

// One attempt: kVldOk with present telling whether a record stopped the write, or the
// failing status with the transaction rolled back.
VltStatus addOnce(VltRef* ref, const std::string& domain, const std::string& subDomain,
                  const std::string& key, const std::string& cipher, bool& present) {
    if (!ref->connection)
        return kVldErrNotInitialized;
    // Nothing but a committed insert is kept: a found record leaves the store as it was, a
    // failure leaves nothing half-done for the next use.
    q7::store::ScopedTransaction transaction(ref, kBeginImmediatePrefix, kAddTransaction);
    VltStatus status = transaction.begun();
    if (status != kVldOk) {
        errorA(fileLogger(), kVltTag,
               "Failed in begin add transaction in vlt_setValueForKeyIfAbsent with error as : %d",
               vld_statusCode(status));
        return status;
    }
    VltRecordList rows;
    status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, rows, true);
    if (status == kVldOk)
        status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, rows, false);
    present = !rows.empty();
    if (status == kVldOk && !present) {
        const std::string* texts[4] = {&domain, &subDomain, &key, &cipher};
        status = insertRow(*ref->connection, texts);
    }
    if (status == kVldOk && !present) {
        status = transaction.commit();
        if (status == kVldOk)
            return kVldOk;
        errorA(fileLogger(), kVltTag,
               "Failed in end add transaction in vlt_setValueForKeyIfAbsent with error: %d",
               vld_statusCode(status));
    } else if (status != kVldOk) {
        errorA(fileLogger(), kVltTag,
               "Failed in adding value for key in vlt_setValueForKeyIfAbsent with error as : %d",
               vld_statusCode(status));
    }
    return status;
}

bool given(const char* text) {
    return text != nullptr && *text != '\0';
}

}  // namespace

int vlt_setValueForKeyIfAbsent(VltRef* ref, const char* domain, const char* subDomain,
                               const char* key, const char* value) {
    traceA(fileLogger(), kVltTag, "Performing add value for key ...");
    if (ref == nullptr || !given(domain) || !given(subDomain) || !given(key) || value == nullptr) {
        errorA(fileLogger(), kVltTag, "Invalid arguments in add value for key...");
        return kVltErrInvalidArgs;
    }
    if (!q7::store::isPlainValueText(value)) {
        // What a read could not answer is not written, as in vlt_setValueForKey.
        errorA(fileLogger(), kVltTag,
               "Value is not valid UTF-8, not stored for domain:%s subdomain:%s key:%s in "
               "vlt_setValueForKeyIfAbsent",
               domain, subDomain, key);
        return kVltErrFailed;
    }
    if ((!ref->connection || ref->connection->handle() == nullptr) &&
        (vld_consumeRecreatedDB(ref) != kVldOk || !ref->connection)) {
        warnA(fileLogger(), kVltTag,
              "VLT db is not initialized, can not proceed for setValForKeyIfAbsent");
        return kVltErrFailed;
    }
    // The answer a read through this reference keeps may be of a record gone since.
    ref->answered = false;
    ref->answeredValue.clear();

    std::string cipher;
    if (*value != '\0' && q7::store::vld_tryEncrypting(value, cipher) != kVldOk) {
        errorA(fileLogger(), kVltTag, "Encrytion failed while storing key");
        return kVltErrFailed;
    }
    bool present = false;
    VltStatus status = addOnce(ref, domain, subDomain, key, cipher, present);
    if (status != kVldOk) {
        if (!_vlt_handle_VLDReturnedStatus(ref, status))
            return kVltErrFailed;
        infoA(fileLogger(), kVltTag,
              "Initial call to add the value was a failure, retrying after recovery");
        status = addOnce(ref, domain, subDomain, key, cipher, present);
        if (status != kVldOk) {
            infoA(fileLogger(), kVltTag, "Retried call to add the value failed with error: %d",
                  vld_statusCode(status));
            return kVltErrFailed;
        }
    }
    if (present) {
        infoA(fileLogger(), kVltTag,
              "A record is stored for fields domain:%s subdomain:%s key:%s, left as it is in "
              "vlt_setValueForKeyIfAbsent",
              domain, subDomain, key);
        return kVltRecordPresent;
    }
    infoA(fileLogger(), kVltTag,
          "Successfully added to vlt.db for fields domain:%s subdomain:%s key:%s in "
          "vlt_setValueForKeyIfAbsent",
          domain, subDomain, key);
    return kVltOk;
}
