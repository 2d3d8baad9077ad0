#include "store/store_transaction.h"

#include <cstring>
#include <string>

#include "log/print.h"
#include "store/schema_sql.h"
#include "store/session_reopen.h"
#include "store/sql_executor.h"
#include "store/store_log.h"

using enum VltStatus;

namespace {

using q7::log::warnA;

// One transaction statement; a rollback opens nothing again here.
VltStatus runTransactionStatement(VltRef* ref, const char* prefix, const char* name) {
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized in vld_beginTransaction");
        return kVldErrNotInitialized;
    }
    if (prefix == nullptr || name == nullptr || *prefix == '\0' || *name == '\0' ||
        std::strchr(name, '"') != nullptr) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to vld begin transaction");
        return kVldErrInvalidArgs;
    }
    std::string statement(prefix);
    statement.append(1, '"').append(name).append(1, '"');
    return executeGeneralSQLQuery(ref->connection.get(), statement.c_str(), nullptr);
}

}  // namespace

VltStatus vld_beginTransaction(VltRef* ref, const char* prefix, const char* name) {
    return runTransactionStatement(ref, prefix, name);
}

VltStatus vld_rollbackTransaction(VltRef* ref, const char* name) {
    const VltStatus status = runTransactionStatement(ref, q7::store::kRollbackPrefix, name);
    vld_reopenIfMoved(ref);
    return status;
}

VltStatus vld_endTransaction(VltRef* ref, const char* name) {
    return runTransactionStatement(ref, q7::store::kEndPrefix, name);
}

namespace q7::store {

ScopedTransaction::ScopedTransaction(VltRef* ref, const char* beginPrefix, const char* name,
                                     TransactionKind kind)
    : ref_(ref), name_(name), kind_(kind), begun_(vld_beginTransaction(ref, beginPrefix, name)) {
    due_ = begun_ == kVldOk || kind_ == TransactionKind::kSchema;
}

ScopedTransaction::~ScopedTransaction() {
    if (due_)
        rollback();
}

VltStatus ScopedTransaction::commit() {
    const VltStatus status = vld_endTransaction(ref_, name_);
    if (status == kVldOk || kind_ == TransactionKind::kSchema)
        due_ = false;
    return status;
}

VltStatus ScopedTransaction::rollback() {
    due_ = false;
    if (kind_ == TransactionKind::kSchema)
        return runTransactionStatement(ref_, kRollbackPrefix, name_);
    return vld_rollbackTransaction(ref_, name_);
}

}  // namespace q7::store
