#include "store/reconciliation.h"

#include "log/print.h"
#include "store/record_operations.h"
#include "store/row_repair.h"
#include "store/store_log.h"
#include "store/value_cipher.h"

using enum VltStatus;

namespace {

using namespace q7::log;

constexpr int kReconciled = 0;
constexpr int kReconcileFailed = -1;

bool sameAddress(const VltRecord& a, const VltRecord& b) {
    return a.domain == b.domain && a.subDomain == b.subDomain && a.key == b.key;
}

// Opens a stored value; the empty value is stored without encryption. A row without a
// value column (a table this library did not make, or a NULL) holds no value to carry over.
VltStatus openValue(const VltRecord& record, std::string& plain, bool allowKeyRefresh) {
    if (!record.hasValue)
        return kVldErrCrypt;
    if (record.value.empty()) {
        plain.clear();
        return kVldOk;
    }
    return q7::store::vld_tryDecrypting(record.value, plain, allowKeyRefresh, {});
}

VltStatus sealValue(const std::string& plain, std::string& cipher) {
    if (plain.empty()) {
        cipher.clear();
        return kVldOk;
    }
    return q7::store::vld_EncryptWithMsig(plain, cipher);
}

void warnRow(const char* format, const VltRecord& record) {
    warnA(fileLogger(), kVltTag, format, record.domain.c_str(), record.subDomain.c_str(),
          record.key.c_str());
}

// What the passes share: the result so far, and whether the key refresh was used.
struct PassState {
    int result = kReconciled;
    bool refreshUsed = false;
};

// Where the tables of a sound store disagree, the vlt_data value wins.
void pairingPass(q7::store::RowRepair& repairs, VltRecordList& data, VltRecordList& oldData,
                 PassState& state) {
    for (size_t o = 0; o < oldData.size(); ++o) {
        VltRecord& old = oldData[o];
        for (size_t d = 0; d < data.size(); ++d) {
            VltRecord& record = data[d];
            if (record.considered || !sameAddress(old, record))
                continue;
            record.considered = true;
            old.considered = true;
            if (old.value != record.value && record.hasValue && repairs.storeWasDamaged()) {
                // In a damaged store the disagreement may be the damage itself: the value
                // this library wrote last (the new table's) is the one carried over.
                if (repairs.write(record, record.value) != kVldOk) {
                    warnRow(
                        "failed in vld_setValueWithFields in compareAndCorrectDBEntriesfor "
                        "domain=%s, subDomain=%s, key=%s",
                        old);
                    state.result = kReconcileFailed;
                }
            } else if (old.value != record.value) {
                std::string plain;
                const VltStatus opened = openValue(old, plain, !state.refreshUsed);
                if (o == 0 && d == 0)
                    state.refreshUsed = true;
                std::string cipher;
                if (opened != kVldOk) {
                    warnRow(
                        "failed in vld_tryDecrypting in compareAndCorrectDBEntries for "
                        "domain=%s, subDomain=%s, key=%s",
                        old);
                    state.result = kReconcileFailed;
                } else if (record.plainValue = plain; sealValue(plain, cipher) != kVldOk) {
                    state.result = kReconcileFailed;
                } else if (repairs.write(old, cipher) != kVldOk) {
                    warnRow(
                        "failed in vld_setValueWithFields in compareAndCorrectDBEntriesfor "
                        "domain=%s, subDomain=%s, key=%s",
                        old);
                    state.result = kReconcileFailed;
                } else {
                    record.value = std::move(cipher);
                    record.hasValue = true;
                }
            }
            break;
        }
    }
}

// A row only in vlt_data_v2 is written again; its trigger copies it. A row without a value
// has nothing to copy: it is left as it stands. False at the first failure.
bool dataPass(q7::store::RowRepair& repairs, VltRecordList& data) {
    for (VltRecord& record : data) {
        if (record.considered || !record.hasValue)
            continue;
        if (repairs.write(record, record.value) != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "failed in vld_setValueWithFields in compareAndCorrectDBEntries during data "
                  "un-'considered' scan");
            return false;
        }
    }
    return true;
}

// A row only in vlt_data is copied, re-encrypted, into vlt_data_v2. One that cannot be
// opened or copied is still the address's record: it joins data as it stands, and the read
// answers from it.
void oldDataPass(q7::store::RowRepair& repairs, VltRecordList& data, VltRecordList& oldData,
                 PassState& state) {
    for (VltRecord& old : oldData) {
        if (old.considered)
            continue;
        std::string plain;
        const VltStatus opened = openValue(old, plain, !state.refreshUsed);
        state.refreshUsed = true;
        std::string cipher;
        if (opened != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "failed in vld_tryDecrypting in compareAndCorrectDBEntries during data_old "
                  "un-'considered' scan");
            state.result = kReconcileFailed;
        } else if (old.plainValue = plain; sealValue(plain, cipher) != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "failed in vld_EncryptWithMsig in compareAndCorrectDBEntries during data_old "
                  "un-'considered' scan");
            state.result = kReconcileFailed;
        } else if (repairs.write(old, cipher) != kVldOk) {
            warnA(fileLogger(), kVltTag,
                  "failed in vld_setValueWithFields in compareAndCorrectDBEntries during data_old "
                  "un-'considered' scan");
            state.result = kReconcileFailed;
        } else {
            old.value = std::move(cipher);
        }
        data.push_back(old);
    }
}

}  // namespace

int compareAndCorrectDBEntries(q7::store::RowRepair& repairs, VltRecordList& data,
                               VltRecordList& oldData) {
    PassState state;
    pairingPass(repairs, data, oldData, state);
    if (!dataPass(repairs, data))
        return kReconcileFailed;
    oldDataPass(repairs, data, oldData, state);
    return state.result;
}
