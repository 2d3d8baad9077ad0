#include "store/key_set.h"

#include <algorithm>

#include "base/utf.h"
#include "crypt/crypt_engine.h"
#include "identity/disk_serials.h"
#include "identity/machine_signature.h"
#include "log/print.h"
#include "store/store_location.h"

namespace q7::store {
namespace {

constexpr const char* kVltTag = "VLT";
constexpr const char* kCryptTag = "CryptEngine";

struct KeyState {
    platform::Mutex keysLock;
    // Guards only the exchange of the published pointer, never a derivation.
    platform::Mutex publishLock;
    std::shared_ptr<const StoreKeys> keys GUARDED_BY(publishLock) =
        std::make_shared<const StoreKeys>();
};

KeyState& state() {
    static KeyState keyState;
    return keyState;
}

void publish(StoreKeys keys) REQUIRES(keysLock()) {
    auto next = std::make_shared<const StoreKeys>(std::move(keys));
    const platform::LockGuard<platform::Mutex> guard(state().publishLock);
    state().keys.swap(next);
}

size_t appendUnique(std::vector<std::string>& list, const std::vector<std::string>& keys) {
    size_t added = 0;
    for (const std::string& key : keys) {
        if (std::find(list.begin(), list.end(), key) == list.end()) {
            list.push_back(key);
            ++added;
        }
    }
    return added;
}

void loadTableKeys(StoreKeys& keys, const UserKeysReader& readUserKeys) {
    std::vector<std::string> table(2);
    // Without a reader the table counts as failed, with -1.
    const int status = readUserKeys ? vld_statusCode(readUserKeys(table)) : -1;
    if (status != 0 || table.size() < 2) {
        log::traceA(fileLogger(), kVltTag, "Keys not generated from User data table, %d", status);
        return;
    }
    log::traceA(fileLogger(), kVltTag, "Using Keys from user data table");
    keys.key1 = std::move(table[0]);
    keys.key2 = std::move(table[1]);
}

void loadKey1(StoreKeys& keys, crypt::CryptEngine& engine) {
    if (!keys.key1.empty())
        return;
    if (identity::diskSerialListEmpty() && !identity::getHardDiskSerialNumber(false)) {
        log::warnA(fileLogger(), kVltTag, "Failed in key1 generation");
        log::warnA(fileLogger(), kCryptTag, "Failed in key1 generation");
        return;
    }
    std::string key;
    if (!engine.generateKey(key, identity::diskSerialList().back())) {
        log::warnA(fileLogger(), kCryptTag, "Failed in key1 generation");
        return;
    }
    keys.key1 = std::move(key);
    log::traceA(fileLogger(), kVltTag, "key1 found");
}

void loadKey2(StoreKeys& keys, crypt::CryptEngine& engine) {
    if (!keys.key2.empty())
        return;
    std::string raw;
    NativeString seed;
    std::string key;
    if (!rawMachineSignatureKey(engine, raw) || !base::toNative(raw, seed) ||
        !engine.generateKey(key, seed)) {
        log::errorA(fileLogger(), kCryptTag, "Failed in key2 generation");
        return;
    }
    keys.key2 = std::move(key);
    log::traceA(fileLogger(), kVltTag, "key2 found");
}

void loadKey3List(StoreKeys& keys, crypt::CryptEngine& engine) {
    const size_t serials = identity::diskSerialList().size();
    bool complete = true;
    if (serials == 0 || serials != keys.derivedSerials) {
        std::vector<std::string> derived;
        complete = engine.generateKey3List(derived);
        appendUnique(keys.key3List, derived);  // keys derived before a failure still count
        if (complete)
            keys.derivedSerials = serials;
    }
    for (size_t i = 0; i < keys.key3List.size(); ++i)
        log::traceA(fileLogger(), kVltTag, "key3 found");
    if (!complete)
        log::errorA(fileLogger(), kCryptTag, "Failed in key3List generation");
}

void loadDefaultKey(StoreKeys& keys, crypt::CryptEngine& engine) {
    if (!keys.defaultKey.empty())
        return;
    std::string key;
    if (!engine.generateDefaultKey(key)) {
        log::errorA(fileLogger(), kCryptTag, "Failed in default key generation");
        return;
    }
    keys.defaultKey = std::move(key);
}

}  // namespace

platform::Mutex& keysLock() {
    return state().keysLock;
}

std::shared_ptr<const StoreKeys> currentKeys() {
    const platform::LockGuard<platform::Mutex> guard(state().publishLock);
    return state().keys;
}

int vlt_loadKeys(const UserKeysReader& readUserKeys) {
    const platform::LockGuard<platform::Mutex> guard(keysLock());
    StoreKeys keys = *currentKeys();
    crypt::CryptEngine engine;
    if (userSpecificIdentityFlag())
        loadTableKeys(keys, readUserKeys);
    if (identity::diskSerialListEmpty() && !identity::getHardDiskSerialNumber(false))
        log::warnA(fileLogger(), kVltTag, "Failed in key1 generation");
    loadKey1(keys, engine);
    loadKey2(keys, engine);
    loadKey3List(keys, engine);
    loadDefaultKey(keys, engine);
    publish(std::move(keys));
    return 0;
}

size_t appendToKey3List(const std::vector<std::string>& keys) {
    const platform::LockGuard<platform::Mutex> guard(keysLock());
    StoreKeys next = *currentKeys();
    const size_t added = appendUnique(next.key3List, keys);
    if (added > 0)
        publish(std::move(next));
    return added;
}

bool rawMachineSignatureKey(crypt::CryptEngine& engine, std::string& raw) {
    std::string signature;
    if (!engine.generateMsigKey(signature, true))
        return false;
    if (identity::isFallbackSignature(signature)) {
        log::warnA(fileLogger(), kVltTag,
                   "Machine identity could not be read, its fallback signature gives no key");
        return false;
    }
    raw = std::move(signature);
    return true;
}

}  // namespace q7::store
