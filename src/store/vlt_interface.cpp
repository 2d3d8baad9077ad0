#include "store/vlt_interface.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "log/file_logger.h"
#include "log/print.h"
#include "platform/com.h"
#include "store/key_set.h"
#include "store/reconciliation.h"
#include "store/record_operations.h"
#include "store/schema_key_steps.h"
#include "store/store_location.h"
#include "store/store_log.h"
#include "store/store_recovery.h"
#include "store/store_session.h"
#include "store/value_cipher.h"

namespace {

using namespace q7::print;
namespace com = q7::platform::com;
using q7::store::DecryptAttempt;

const std::vector<std::string> kValueColumn = {"value"};

// Releases what a reference holds, the component runtime aside.
void releaseRef(VltRef* ref) {
    if (ref->recordData != nullptr)
        _vlt_freeRecordData(&ref->recordData);
    vld_releaseRef(ref);
    delete ref;
}

// Without a connection, the pending recreation of recovery is the only way to one.
bool ensureConnection(VltRef* ref, const char* failure) {
    if (!ref->connection || ref->connection->handle() == nullptr) {
        if (vld_consumeRecreatedDB(ref) != kVldOk || !ref->connection ||
            ref->connection->handle() == nullptr) {
            warnA(fileLogger(), kVltTag, "%s", failure);
            return false;
        }
    }
    return true;
}

// Step 10 of a read with one named key: kOpened, kWrongKey (or empty key), kNoEngine.
DecryptAttempt openWith(const std::string& key, const std::string& cipher, std::string& plain) {
    if (key.empty())
        return DecryptAttempt::kWrongKey;
    const DecryptAttempt attempt = q7::store::decryptWithKey(key, cipher, plain);
    switch (attempt) {
        case DecryptAttempt::kOpened:
            traceA(fileLogger(), kVltTag, "decrypted using a2 in vlt_getValueForKey");
            break;
        case DecryptAttempt::kNoEngine:
            errorA(fileLogger(), kVltTag,
                   "Failed to initialize crypt Engine in vlt_getValueForKey for key2");
            break;
        case DecryptAttempt::kWrongKey:
            errorA(fileLogger(), kVltTag, "Failed to decrypt in vlt_getValueForKey using Key2");
            break;
    }
    return attempt;
}

enum class Answer { kFound, kFailed, kDeleted };

// The plain text of the first data record: key2, then the default key; then, before
// anything is deleted, the rest of the key set (key1 and key3List, with the refresh), and a
// value one of them opens is rewritten under key2. Deleted only when no key opens it.
Answer decryptRecord(VltRef* ref, const VltRecord& record, std::string& answer) {
    const std::shared_ptr<const q7::store::StoreKeys> keys = q7::store::currentKeys();
    for (const std::string* key : {&keys->key2, &keys->defaultKey}) {
        switch (openWith(*key, record.value, answer)) {
            case DecryptAttempt::kOpened:
                return Answer::kFound;
            case DecryptAttempt::kNoEngine:
                return Answer::kFailed;
            case DecryptAttempt::kWrongKey:
                break;
        }
    }
    if (q7::store::vld_tryDecrypting(record.value, answer, true, {}) == kVldOk) {
        std::string cipher;
        if (q7::store::vld_EncryptWithMsig(answer, cipher) == kVldOk)
            vld_setValueWithFields(ref, record.domain, record.subDomain, record.key, cipher);
        return Answer::kFound;
    }
    if (keys->key2.empty()) {
        // Without key2 this process cannot tell a foreign value from its own.
        errorA(fileLogger(), kVltTag, "key2 is empty");
        return Answer::kFailed;
    }
    if (vld_storeIsDamaged(ref)) {
        // A value that a damaged store no longer opens may be the damage itself: the store is
        // set aside whole, as it was, rather than losing the record first.
        _vlt_handle_VLDReturnedStatus(ref, kVldErrCorrupt);
        return Answer::kFailed;
    }
    infoA(fileLogger(), kVltTag, "Deleting record with fields domain:%s subDomain:%s key:%s",
          record.domain.c_str(), record.subDomain.c_str(), record.key.c_str());
    vld_deleteRecordWithFields(ref, record.domain, record.subDomain, record.key);
    return Answer::kDeleted;
}

// A write into a damaged file can succeed where a read of it then fails, and the value would
// go with the file when the read sets it aside. So the row is read back as a later read finds
// it, from the file rather than from the pages this connection still holds; a store that
// does not show it, and fails SQLite's check, counts as corrupt. (On some damaged pages what
// SQLite answers also rests on memory beyond the page, so a later read can still fail where
// this one passed; the value then lies in the store set aside.)
VltStatus writeConfirmed(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                         const std::string& cipher) {
    VltStatus status = vld_setValueWithFields(ref, domain, subDomain, key, cipher);
    if (status != kVldOk)
        return status;
    VltRecordList rows;
    ref->connection->forgetCachedPages();
    status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, rows, true);
    if (status != kVldOk) {
        // The write is committed: only damage undoes it, not a read-back that is merely busy.
        return status == kVldErrCorrupt ? status : kVldOk;
    }
    const bool shown = !rows.empty() && rows.front().hasValue && rows.front().value == cipher;
    return shown || !vld_storeIsDamaged(ref) ? kVldOk : kVldErrCorrupt;
}

// A reference that could not be made leaves the runtime as it found it.
void failCreation(VltRef* ref) {
    const bool comInitialized = ref->comInitialized;
    releaseRef(ref);
    if (comInitialized)
        com::uninitialize();
}

std::string addressOf(const char* domain, const char* subDomain, const char* key) {
    std::string address(domain);
    address.append(1, '\x1F').append(subDomain).append(1, '\x1F').append(key);
    return address;
}

void forgetAnswer(VltRef* ref) {
    ref->answeredAddress.clear();
    ref->answeredValue.clear();
}

// False, with the line of the first empty part, when a part of the address is empty.
bool addressGiven(const char* domain, const char* subDomain, const char* key,
                  const char* operation) {
    const char* empty = *domain == '\0'      ? "domain"
                        : *subDomain == '\0' ? "sub domain"
                        : *key == '\0'       ? "key"
                                             : nullptr;
    if (empty != nullptr)
        warnA(fileLogger(), kVltTag, "Invalid %s to %s", empty, operation);
    return empty == nullptr;
}

bool missing(const char* text) {
    return text == nullptr;
}

}  // namespace

namespace {

// Reads both tables for the address, reconciles them and opens the first record.
int findAnswer(VltRef* ref, const char* domain, const char* subDomain, const char* key,
               std::string& answer) {
    if (!ensureConnection(ref, "VLT db is not initialized, can not proceed for getValForKey"))
        return kVltErrFailed;

    VltRecordList data;
    VltStatus status =
        vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, data, true);
    if (status != kVldOk && _vlt_handle_VLDReturnedStatus(ref, status)) {
        infoA(fileLogger(), kVltTag,
              "Initial call to vld_getRecordsWithFields was a failure, retrying after recovery");
        data.clear();
        status = vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, data, true);
        if (status != kVldOk)
            infoA(fileLogger(), kVltTag, "Retried call to vld_getRecordsWithFields was a failure");
    }
    VltRecordList oldData;
    VltStatus oldStatus =
        vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, oldData, false);
    if (oldStatus != kVldOk) {
        infoA(fileLogger(), kVltTag,
              "call to vld_getRecordsWithFields in vlt_getValueForKey for vlt_data failed");
        // A damaged old table is recovered like the new one; the rows already read from the
        // new table are then written into the new store by the reconciliation.
        if (_vlt_handle_VLDReturnedStatus(ref, oldStatus)) {
            oldData.clear();
            oldStatus =
                vld_getRecordsWithFields(ref, kValueColumn, domain, subDomain, key, oldData, false);
        }
    }
    if (compareAndCorrectDBEntries(ref, data, oldData) == -1) {
        warnA(fileLogger(), kVltTag,
              "failed in compareAndCorrectDBEntries in vlt_getValueForKey for vlt_data");
    }
    if (oldStatus != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in getting records for fields in vlt_getValueForKey with error as: %d",
              oldStatus);
        return kVltErrFailed;
    }
    if (data.empty()) {
        infoA(fileLogger(), kVltTag, "No Record found for the input fields in vlt_getValueForKey");
        return kVltErrNoRecord;
    }

    const VltRecord& record = data.front();
    answer.clear();
    if (!record.hasValue) {
        // A row without a value column is no stored value, not an empty one.
        warnA(fileLogger(), kVltTag, "Record without a value in vlt_getValueForKey");
        return kVltErrFailed;
    }
    if (!record.value.empty()) {
        if (!record.plainValue.empty()) {
            answer = record.plainValue;
        } else {
            switch (decryptRecord(ref, record, answer)) {
                case Answer::kFound:
                    break;
                case Answer::kFailed:
                    return kVltErrFailed;
                case Answer::kDeleted:
                    return kVltErrUndecryptable;
            }
        }
    }

    return kVltOk;
}

}  // namespace

VltRef* vlt_createLibRef() {
    const com::HRESULT hr = com::initialize(com::Apartment::SingleThreaded);
    if (hr != com::S_OK && hr != com::S_FALSE && hr != com::RPC_E_CHANGED_MODE)
        return nullptr;
    const bool comInitialized = hr != com::RPC_E_CHANGED_MODE;
    q7::log::initializeLibraryLogging();

    VltRef* ref = new (std::nothrow) VltRef;
    if (ref == nullptr) {
        errorA(fileLogger(), kVltTag, "Failed in creating VLT Refrence in vlt_createLibRef");
        if (comInitialized)
            com::uninitialize();
        return nullptr;
    }
    ref->comInitialized = comInitialized;
    traceA(fileLogger(), kVltTag, "new vlt ref created with ref=%p", static_cast<void*>(ref));

    q7::store::setUserSpecificIdentityFlag(q7::store::vlt_isUserSpecificIdentityEnabled());
    if (!q7::store::vlt_getDefaultStorePath(ref->location)) {
        errorA(fileLogger(), kVltTag, "failed in getting default prefsFilePath ");
        errorA(fileLogger(), kVltTag, "Failed to get pref file path...in vlt_createLibRef");
        failCreation(ref);
        return nullptr;
    }
    if (vld_openSession(ref, ref->location.c_str()) != kVldOk) {
        errorA(fileLogger(), kVltTag, "Failed opening vlt database session in vlt_createLibRef");
        failCreation(ref);
        return nullptr;
    }
    vlt_loadKeys(ref);
    traceA(fileLogger(), kVltTag,
           "Successfully opened vlt session, db location:%s in vlt_createLibRef",
           ref->location.c_str());
    return ref;
}

int vlt_freeLibRef(VltRef** ref) {
    if (ref == nullptr || *ref == nullptr)
        return kVltOk;
    if (vld_closeSession(*ref) != kVldOk) {
        errorA(fileLogger(), kVltTag,
               "Failed in closing vlt db session, vlt can not be released in vlt_freeLibRef");
        return kVltErrFailed;
    }
    const bool comInitialized = (*ref)->comInitialized;
    releaseRef(*ref);
    *ref = nullptr;
    if (comInitialized)
        com::uninitialize();
    return kVltOk;
}

int vlt_getValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                       char** buffer, size_t* size) {
    traceA(fileLogger(), kVltTag, "Performing get value for Key ...in vlt_getValueForKey");
    if (ref == nullptr || missing(domain) || missing(subDomain) || missing(key) ||
        size == nullptr) {
        warnA(fileLogger(), kVltTag,
              "Invalid arguments in get value for key...in vlt_getValueForKey");
        return kVltErrInvalidArgs;
    }
    if (!addressGiven(domain, subDomain, key, "getValForKey"))
        return kVltErrInvalidArgs;
    traceA(fileLogger(), kVltTag, "vlt_getValueForkey called with inRef=%p",
           static_cast<void*>(ref));
    std::string address = addressOf(domain, subDomain, key);
    std::string answer;
    if (address == ref->answeredAddress) {
        answer = ref->answeredValue;
    } else {
        const int found = findAnswer(ref, domain, subDomain, key, answer);
        if (found != kVltOk)
            return found;
        ref->answeredAddress = std::move(address);
        ref->answeredValue = answer;
    }

    const size_t needed = answer.size() + 1;
    if (buffer == nullptr || *buffer == nullptr) {
        *size = needed;
        infoA(fileLogger(), kVltTag, "returning size of value as:%d in vlt_getValueForKey",
              static_cast<int>(needed));
        return kVltOk;
    }
    if (*size >= needed) {
        std::memcpy(*buffer, answer.data(), answer.size());
        std::memset(*buffer + answer.size(), 0, *size - answer.size());
        infoA(fileLogger(), kVltTag,
              "Successfully retreived value from vlt domain:%s subdomain:%s key:%s in "
              "vlt_getValueForKey",
              domain, subDomain, key);
        return kVltOk;
    }
    errorA(fileLogger(), kVltTag, "Insufficient buffer size...in vlt_getValueForKey");
    *size = needed;
    return kVltErrBufferTooSmall;
}

int vlt_setValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                       const char* value) {
    traceA(fileLogger(), kVltTag, "Performing set value for key ...");
    if (ref == nullptr || missing(domain) || missing(subDomain) || missing(key) || missing(value)) {
        errorA(fileLogger(), kVltTag, "Invalid arguments in set value for key...");
        return kVltErrInvalidArgs;
    }
    if (!addressGiven(domain, subDomain, key, "setValForKey"))
        return kVltErrInvalidArgs;
    traceA(fileLogger(), kVltTag, "vlt_setValueForkey called with inRef=%p",
           static_cast<void*>(ref));
    if (!ensureConnection(ref, "VLT db is not initialized, can not proceed for setValForKey"))
        return kVltErrFailed;
    forgetAnswer(ref);

    std::string cipher;
    if (*value != '\0' && q7::store::vld_tryEncrypting(value, cipher) != kVldOk) {
        errorA(fileLogger(), kVltTag, "Encrytion failed while storing key");
        return kVltErrFailed;
    }
    VltStatus status = writeConfirmed(ref, domain, subDomain, key, cipher);
    if (status != kVldOk) {
        if (!_vlt_handle_VLDReturnedStatus(ref, status))
            return kVltErrFailed;
        infoA(fileLogger(), kVltTag,
              "Initial call to vld_setValueWithFields was a failure, retrying after recovery");
        status = writeConfirmed(ref, domain, subDomain, key, cipher);
        if (status != kVldOk) {
            infoA(fileLogger(), kVltTag,
                  "Retried call to vld_setValueWithFields failed with error: %d", status);
            return kVltErrFailed;
        }
    }
    infoA(fileLogger(), kVltTag,
          "Successfully updated vlt.db for fields domain:%s subdomain:%s key:%s in "
          "vlt_setValueForKey",
          domain, subDomain, key);
    return kVltOk;
}

bool _vlt_handle_VLDReturnedStatus(VltRef* ref, VltStatus status) {
    infoA(fileLogger(), kVltTag, "_vlt_handle_VLDReturnedStatus called with vldStatus as:%d",
          status);
    switch (status) {
        case kVldErrNotInitialized: {
            const bool recovered = vld_consumeRecreatedDB(ref) == kVldOk;
            if (!recovered)
                infoA(fileLogger(), kVltTag,
                      "vld_consumeRecreatedDB returned failure in _vlt_handle_VLDReturnedStatus");
            return recovered;
        }
        case kVldErrAuth:
            infoA(fileLogger(), kVltTag,
                  "Operation is not authorized. Updating error code to kVldErrAuth.");
            return true;
        case kVldErrCorrupt: {
            const bool recovered = vld_tryDBDeleteRecreate(ref) == kVldOk;
            if (!recovered)
                infoA(fileLogger(), kVltTag,
                      "vld_tryDBDeleteRecreate returned failure in _vlt_handle_VLDReturnedStatus");
            return recovered;
        }
        default:
            return false;
    }
}
