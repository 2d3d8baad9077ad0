#include "store/store_recovery.h"

#include "log/print.h"
#include "store/record_operations.h"
#include "store/sql_executor.h"
#include "store/store_log.h"
#include "store/store_session.h"
#include "store/store_set_aside.h"

using enum VltStatus;

namespace {

using namespace q7::log;

constexpr char kProbeDomain[] = "DummyDomain";
constexpr char kProbeSubDomain[] = "DummySubDomain";
constexpr char kProbeKey[] = "DummyKey";
constexpr char kProbeValue[] = "DummyValue";

}  // namespace

VltStatus vld_tryDBDeleteRecreate(VltRef* ref) {
    if (ref == nullptr || !ref->connection) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized in vld_tryDBDeleteRecreate");
        return kVldErrNotInitialized;
    }
    const VltStatus closed = vld_closeSession(ref);
    if (closed != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "VLT db session closing failed in vld_tryDBDeleteRecreate with vldStatus: %d ",
              vld_statusCode(closed));
    }
    // A connection that would not close still holds its lock, so the file stays.
    if (closed == kVldOk && vld_setAsideStore(ref->dbPath)) {
        infoA(fileLogger(), kVltTag,
              "Deleted corrupted vlt.db file successfully in vld_tryDBDeleteRecreate");
        const std::string path = ref->dbPath;
        const VltStatus status = vld_initDbWithPath(ref, path.c_str(), true);
        if (status != kVldOk) {
            infoA(fileLogger(), kVltTag,
                  "failed in recreating DB after corrupted DB deletion in vld_tryDBDeleteRecreate");
        }
        return status;
    }
    ref->recreatePending = true;
    infoA(fileLogger(), kVltTag,
          "Deletion of corrup vlt.db file failed in vld_tryDBDeleteRecreate - there might be "
          "other open handles");
    return closed;
}

VltStatus vld_consumeRecreatedDB(VltRef* ref) {
    if (ref == nullptr)
        return kVldErrInvalidArgs;
    if (!ref->recreatePending) {
        traceA(fileLogger(), kVltTag,
               "Sqlite db is already properly initialized so vld_consumeRecreatedDB is a no-op");
        return kVldOk;
    }
    const std::string path = ref->dbPath;
    if (vld_initDbWithPath(ref, path.c_str(), false) == kVldOk &&
        vld_probeWithDummyRecord(ref) == kVldOk) {
        ref->recreatePending = false;
        return kVldOk;
    }
    traceA(fileLogger(), kVltTag, "failed in vld_initDbWithPath in vld_consumeRecreatedDB");
    return vld_tryDBDeleteRecreate(ref);
}

VltStatus vld_probeWithDummyRecord(VltRef* ref) {
    const VltStatus status =
        vld_setValueWithFields(ref, kProbeDomain, kProbeSubDomain, kProbeKey, kProbeValue);
    if (status != kVldOk ||
        vld_deleteRecordWithFields(ref, kProbeDomain, kProbeSubDomain, kProbeKey) != kVldOk) {
        infoA(fileLogger(), kVltTag, "Failed to delete dummy record entered in vlt.db");
    }
    return status;
}

bool vld_storeIsDamaged(VltRef* ref) {
    if (ref == nullptr || !ref->connection)
        return false;
    std::string verdict;
    const VltStatus status =
        executeGeneralSQLQuery(ref->connection.get(), "PRAGMA quick_check", &verdict);
    return status == kVldErrCorrupt || (status == kVldOk && verdict != "ok");
}
