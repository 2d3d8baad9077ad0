// vlt_listKeys: the keys of one sub-domain, read from both tables in one read transaction
// (a row of either table is a stored value), sorted and without repeats. No value is
// decrypted.
#include <algorithm>
#include <string>
#include <vector>

#include "log/print.h"
#include "store/record_operations.h"
#include "store/store_log.h"
#include "store/store_recovery.h"
#include "store/vlt_interface.h"

using enum VltStatus;

namespace {

using namespace q7::log;

VltStatus listOnce(VltRef* ref, const std::string& domain, const std::string& subDomain,
                   std::vector<std::string>& keys) {
    keys.clear();
    VltRecordList data;
    VltRecordList oldData;
    VltStatus dataStatus = kVldOk;
    VltStatus oldStatus = kVldOk;
    vld_getRecordsOfBothTables(ref, domain, subDomain, std::string(), data, dataStatus, oldData,
                               oldStatus);
    if (dataStatus != kVldOk)
        return dataStatus;
    if (oldStatus != kVldOk)
        return oldStatus;
    for (const VltRecordList* rows : {&data, &oldData}) {
        for (const VltRecord& row : *rows) keys.push_back(row.key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return kVldOk;
}

bool given(const char* text) {
    return text != nullptr && *text != '\0';
}

}  // namespace

int vlt_listKeys(VltRef* ref, const char* domain, const char* subDomain,
                 std::vector<std::string>& keys) {
    keys.clear();
    traceA(fileLogger(), kVltTag, "Performing list keys ...");
    if (ref == nullptr || !given(domain) || !given(subDomain)) {
        errorA(fileLogger(), kVltTag, "Invalid arguments in list keys...");
        return kVltErrInvalidArgs;
    }
    if ((!ref->connection || ref->connection->handle() == nullptr) &&
        (vld_consumeRecreatedDB(ref) != kVldOk || !ref->connection)) {
        warnA(fileLogger(), kVltTag, "VLT db is not initialized, can not proceed for listKeys");
        return kVltErrFailed;
    }
    VltStatus status = listOnce(ref, domain, subDomain, keys);
    if (status != kVldOk) {
        if (!_vlt_handle_VLDReturnedStatus(ref, status))
            return kVltErrFailed;
        status = listOnce(ref, domain, subDomain, keys);
        if (status != kVldOk) {
            infoA(fileLogger(), kVltTag, "Retried call to list keys failed with error: %d",
                  vld_statusCode(status));
            keys.clear();
            return kVltErrFailed;
        }
    }
    return kVltOk;
}
