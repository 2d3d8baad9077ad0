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
#include "store/row_repair.h"
#include "store/schema_key_steps.h"
#include "store/store_location.h"
#include "store/store_log.h"
#include "store/store_recovery.h"
#include "store/store_session.h"
#include "store/value_cipher.h"

using enum VltStatus;

namespace {

using namespace q7::log;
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

enum class Answer { kFound, kFailed, kKept };

// A record that cannot be answered from is kept as it is: its value may open again (the
// machine or user it was sealed for comes back), and a later write replaces it. A store
// that SQLite finds damaged is set aside whole instead, as it was found: what does not open
// there may be the damage itself.
Answer keepUnopened(VltRef* ref, const VltRecord& record, const char* why) {
    if (vld_storeIsDamaged(ref)) {
        _vlt_handle_VLDReturnedStatus(ref, kVldErrCorrupt);
        return Answer::kFailed;
    }
    warnA(fileLogger(), kVltTag,
          "Keeping record with fields domain:%s subDomain:%s key:%s, %s; it is answered as "
          "undecryptable until it is written again",
          record.domain.c_str(), record.subDomain.c_str(), record.key.c_str(), why);
    return Answer::kKept;
}

// The plain text of the first data record: key2, then the default key; then the rest of
// the key set (key1 and key3List, with the refresh), and a value one of them opens is
// rewritten under key2 while the rows still hold what was read. Kept when no key opens it.
Answer decryptRecord(VltRef* ref, q7::store::RowRepair& repairs, const VltRecord& record,
                     std::string& answer) {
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
            repairs.write(record, cipher);
        return Answer::kFound;
    }
    if (keys->key2.empty()) {
        // Without key2 this process cannot tell a foreign value from its own.
        errorA(fileLogger(), kVltTag, "key2 is empty");
        return Answer::kFailed;
    }
    return keepUnopened(ref, record, "no key of this machine and user opens its value");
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

bool answeredAt(const VltRef* ref, const char* domain, const char* subDomain, const char* key) {
    return ref->answered && ref->answeredDomain == domain && ref->answeredSubDomain == subDomain &&
           ref->answeredKey == key;
}

void rememberAnswer(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                    const std::string& answer) {
    ref->answeredDomain = domain;
    ref->answeredSubDomain = subDomain;
    ref->answeredKey = key;
    ref->answeredValue = answer;
    ref->answered = true;
}

void forgetAnswer(VltRef* ref) {
    ref->answered = false;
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

// Reads both tables for the address in one read transaction, reconciles them and opens
// the first record. Only a store that answered and holds no row gives "no record".
int findAnswer(VltRef* ref, const char* domain, const char* subDomain, const char* key,
               std::string& answer) {
    if (!ensureConnection(ref, "VLT db is not initialized, can not proceed for getValForKey"))
        return kVltErrFailed;

    VltRecordList data;
    VltRecordList oldData;
    VltStatus status = kVldOk;
    VltStatus oldStatus = kVldOk;
    vld_getRecordsOfBothTables(ref, domain, subDomain, key, data, status, oldData, oldStatus);
    if (status != kVldOk && _vlt_handle_VLDReturnedStatus(ref, status)) {
        infoA(fileLogger(), kVltTag,
              "Initial call to vld_getRecordsWithFields was a failure, retrying after recovery");
        data.clear();
        oldData.clear();
        vld_getRecordsOfBothTables(ref, domain, subDomain, key, data, status, oldData, oldStatus);
        if (status != kVldOk)
            infoA(fileLogger(), kVltTag, "Retried call to vld_getRecordsWithFields was a failure");
    }
    if (status != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in getting records for fields in vlt_getValueForKey with error as: %d",
              vld_statusCode(status));
        return kVltErrFailed;
    }
    // What the store in use shows at the address: the repairs rest on it.
    VltRecordList shown = data;
    if (oldStatus != kVldOk) {
        infoA(fileLogger(), kVltTag,
              "call to vld_getRecordsWithFields in vlt_getValueForKey for vlt_data failed");
        // A damaged old table is recovered like the new one; the rows already read from the
        // new table are then written into the new store by the reconciliation, unless that
        // store holds the address already.
        if (_vlt_handle_VLDReturnedStatus(ref, oldStatus)) {
            shown.clear();
            oldData.clear();
            vld_getRecordsOfBothTables(ref, domain, subDomain, key, shown, status, oldData,
                                       oldStatus);
            if (status != kVldOk)
                oldStatus = status;
            else if (!shown.empty())
                data = shown;
        }
    }
    if (oldStatus != kVldOk) {
        warnA(fileLogger(), kVltTag,
              "Failed in getting records for fields in vlt_getValueForKey with error as: %d",
              vld_statusCode(oldStatus));
        return kVltErrFailed;
    }
    q7::store::RowRepair repairs(ref, std::move(shown), oldData);
    if (compareAndCorrectDBEntries(repairs, data, oldData) == -1) {
        warnA(fileLogger(), kVltTag,
              "failed in compareAndCorrectDBEntries in vlt_getValueForKey for vlt_data");
    }
    if (data.empty()) {
        infoA(fileLogger(), kVltTag, "No Record found for the input fields in vlt_getValueForKey");
        return kVltErrNoRecord;
    }

    const VltRecord& record = data.front();
    answer.clear();
    Answer found = Answer::kFound;
    if (!record.hasValue) {
        // A row without a value column is no stored value, not an empty one.
        found = keepUnopened(ref, record, "it holds no value");
    } else if (!record.value.empty()) {
        if (!record.plainValue.empty())
            answer = record.plainValue;
        else
            found = decryptRecord(ref, repairs, record, answer);
    }
    switch (found) {
        case Answer::kFound:
            return kVltOk;
        case Answer::kFailed:
            return kVltErrFailed;
        case Answer::kKept:
            break;
    }
    answer.clear();
    return kVltErrUndecryptable;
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
    q7::store::vlt_loadKeys(q7::store::userKeysReader(ref));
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
    std::string answer;
    if (answeredAt(ref, domain, subDomain, key)) {
        answer = ref->answeredValue;
    } else {
        const int found = findAnswer(ref, domain, subDomain, key, answer);
        if (found != kVltOk)
            return found;
        rememberAnswer(ref, domain, subDomain, key, answer);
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
    if (!q7::store::isPlainValueText(value)) {
        // The read refuses what does not open to such a text, so the value would be
        // acknowledged and then never read back.
        errorA(fileLogger(), kVltTag,
               "Value is not valid UTF-8, not stored for domain:%s subdomain:%s key:%s in "
               "vlt_setValueForKey",
               domain, subDomain, key);
        return kVltErrFailed;
    }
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
                  "Retried call to vld_setValueWithFields failed with error: %d",
                  vld_statusCode(status));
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
          vld_statusCode(status));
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
