#include "store/store_schema.h"

#include <cstdlib>
#include <optional>

#include "log/print.h"
#include "store/schema_key_steps.h"
#include "store/schema_sql.h"
#include "store/sql_executor.h"
#include "store/store_log.h"
#include "store/store_transaction.h"

using enum VltStatus;

namespace {

using q7::log::infoA;
using q7::log::traceA;
using q7::log::warnA;

bool connected(VltRef* ref, const char* message) {
    if (ref != nullptr && ref->connection)
        return true;
    warnA(fileLogger(), kVltTag, "%s", message);
    return false;
}

VltStatus run(VltRef* ref, const char* statement, std::string* out = nullptr) {
    return executeGeneralSQLQuery(ref->connection.get(), statement, out);
}

// The transaction of a schema step, rolled back unless it is ended.
class CreateDbTransaction : public q7::store::ScopedTransaction {
  public:
    explicit CreateDbTransaction(VltRef* ref)
        : ScopedTransaction(ref, q7::store::kBeginPrefix, q7::store::kCreateDbTransaction,
                            q7::store::TransactionKind::kSchema) {}
};

// Decimal, leading digits only; anything else (or nothing) gives 0.
long versionNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

VltStatus vld_getVldSchemaVersion(VltRef* ref, std::string* version, std::string* compatibility) {
    if (!connected(ref, "VLT db is not initialized in vld_getVldSchemaVersion"))
        return kVldErrNotInitialized;
    VltStatus status = run(ref, q7::store::kSelectSchemaVersion, version);
    if (status == kVldOk)
        status = run(ref, q7::store::kSelectCompatibilityVersion, compatibility);
    return status;
}

namespace {

// The lookups and the step they call for. Another process may create or upgrade the same
// store between our lookups and our step, which then fails (its tables and triggers exist
// by now); the lookups are run once more, and find the store complete.
VltStatus createUpdateDb(VltRef* ref, bool lookAgainOnFailure) {
    // The lookups (and the version check of a complete store) read under one lock of the
    // file; the transaction ends before any step writes. Without it they run one by one.
    const bool lookupTransaction = run(ref, q7::store::kBeginLookups) == kVldOk;
    const auto endLookups = [&] {
        if (lookupTransaction)
            run(ref, q7::store::kEndLookups);
    };
    std::string countData;
    // The lookup's own status travels up, so that a busy or failing store is not taken
    // for a damaged one.
    VltStatus status = run(ref, q7::store::kCountData, &countData);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in looking for vlt_data table");
        endLookups();
        return status;
    }
    std::string countDataV2;
    if (run(ref, q7::store::kCountDataV2, &countDataV2) != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in looking for vlt_data_v2 table, will create 1 now");
        countDataV2.clear();
    }
    std::string countUser;
    if (ref->userTableEnabled && run(ref, q7::store::kCountUser, &countUser) != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in looking for tableCount_user table, will create 1 now");
        countUser.clear();
    }

    if (countData == "0" || countDataV2 == "0" || countUser == "0") {
        endLookups();
        if (countData == "0") {
            status = vld_createVLDSchema(ref);
        } else {
            status = kVldOk;
            if (countDataV2 == "0")
                status = vld_createVLD_Dup_Table(ref);
            if (ref->userTableEnabled && countUser == "0")
                status = vld_createUserTable(ref, true);
        }
        if (status != kVldOk && lookAgainOnFailure) {
            infoA(fileLogger(), kVltTag,
                  "Schema step failed, looking at the store again in case another process "
                  "made it meanwhile");
            return createUpdateDb(ref, false);
        }
        return status;
    }
    status = vld_updateVLDSchema(ref);
    endLookups();
    // Seeds that cannot be saved are tried at the next open.
    if (ref->userTableEnabled)
        q7::store::vld_saveUserKeys(q7::store::userTableExecutor(ref));
    return status;
}

}  // namespace

VltStatus vld_createUpdateDb(VltRef* ref) {
    if (!connected(ref, "VLT db is not initialized in vld_createUpdateDb"))
        return kVldErrNotInitialized;
    return createUpdateDb(ref, true);
}

VltStatus vld_createVLDSchema(VltRef* ref) {
    if (!connected(ref, "VLT db is not initialized in vld_createVLDSchema"))
        return kVldErrNotInitialized;
    CreateDbTransaction transaction(ref);
    VltStatus status = transaction.begun();
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in begin db create transaction");
        return status;
    }
    status = run(ref, q7::store::kCreateData);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in create vlt_data table creation");
        return status;
    }
    status = vld_createDupAndTrigger(ref);
    if (status == kVldOk && ref->userTableEnabled)
        status = vld_createUserTable(ref, false);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in vld_createDupAndTrigger in vld_createVLDSchema");
        return status;
    }
    status = run(ref, q7::store::kCreateMeta);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in create vlt_meta table creation");
        return status;
    }
    if (run(ref, q7::store::kInsertSchemaVersion) != kVldOk ||
        run(ref, q7::store::kInsertCompatibilityVersion) != kVldOk) {
        // The next open finds no vlt_data and creates the schema again.
        transaction.rollback();
    }
    if (transaction.commit() != kVldOk)
        warnA(fileLogger(), kVltTag, "Failed in end vlt db creation");
    return kVldOk;
}

VltStatus vld_createDupAndTrigger(VltRef* ref) {
    VltStatus status = run(ref, q7::store::kCreateDataV2);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in create vlt_data_v2 table creation in vld_createDupAndTrigger");
        return status;
    }
    status = run(ref, q7::store::kInsertTrigger);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in copy trigger creation in vld_createDupAndTrigger");
        return status;
    }
    traceA(fileLogger(), kVltTag, "Successful in copy trigger creation in vld_createDupAndTrigger");
    status = run(ref, q7::store::kDeleteTrigger);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in delete trigger creation in vld_createDupAndTrigger");
        return status;
    }
    traceA(fileLogger(), kVltTag,
           "Successful in delete trigger creation in vld_createDupAndTrigger");
    return kVldOk;
}

VltStatus vld_createVLD_Dup_Table(VltRef* ref) {
    if (!connected(ref, "VLT db is not initialized in vld_createVLDSchema"))
        return kVldErrNotInitialized;
    {
        CreateDbTransaction transaction(ref);
        VltStatus status = transaction.begun();
        if (status != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "Failed in begin db create transaction in vld_createVLD_Dup_Table with status "
                  "as %d",
                  vld_statusCode(status));
            return status;
        }
        status = vld_createDupAndTrigger(ref);
        if (status != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "Failed in vld_createDupAndTrigger in vld_createVLD_Dup_Table with status as %d",
                  vld_statusCode(status));
            return status;
        }
        status = transaction.commit();
        if (status != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "Failed in end vlt_DUP db creation in vld_createVLD_Dup_Table with status as %d",
                  vld_statusCode(status));
        }
    }
    // Rows that cannot be copied now stay in vlt_data, and a read copies them once a key
    // opens them; the store itself is complete, so the open goes on.
    const VltStatus status = vld_DuplicateEntries(ref);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Duplication of entries from vlt_data to vlt_data_v2 failed in "
              "vld_createVLD_Dup_Table with status as %d",
              vld_statusCode(status));
    }
    return kVldOk;
}

VltStatus vld_createUserTable(VltRef* ref, bool ownTransaction) {
    if (!connected(ref, "VLT db is not initialized in vld_createUserTable"))
        return kVldErrNotInitialized;
    std::optional<CreateDbTransaction> transaction;
    VltStatus status;
    if (ownTransaction && (status = transaction.emplace(ref).begun()) != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in begin db create transaction in vld_createUserTable with status as %d",
              vld_statusCode(status));
        return status;
    }
    status = run(ref, q7::store::kCreateUser);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in create vlt_data_v2 table creation in vld_createUserTable");
        if (!ownTransaction)
            run(ref, q7::store::kRollbackCreateDb);  // the caller's transaction
        return status;
    }
    if (ownTransaction && (status = transaction->commit()) != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in end db creation in vld_createUserTable with status as %d",
              vld_statusCode(status));
        return status;
    }
    return kVldOk;
}

VltStatus vld_updateVLDSchema(VltRef* ref) {
    if (!connected(ref, "VLT db is not initialized in vld_updateVLDSchema"))
        return kVldErrNotInitialized;
    std::string version;
    std::string compatibility;
    const VltStatus status = vld_getVldSchemaVersion(ref, &version, &compatibility);
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag, "Failed in retreiving the current db version");
        return status;
    }
    if (versionNumber(version) <= 0 || versionNumber(compatibility) <= 0) {
        infoA(fileLogger(), kVltTag,
              "Db version is less than the version expected by library, functionality not "
              "implemented yet");
    } else {
        infoA(fileLogger(), kVltTag,
              "Schema version and schema compatibility version are same or greater than "
              "current\n");
    }
    return kVldOk;
}
