#include "prefs/pref_cache_manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "base/utf.h"
#include "log/host_log.h"
#include "prefs/prefs_files.h"
#include "util/string_utils.h"

namespace {

constexpr char kSecureDomain[] = "VRMT";

// Written under the instance lock, read without it.
std::atomic<PrefCacheManager*> gInstance{nullptr};

// The store's address of one value: sub-domain appID, key owner + "." + key, in UTF-8.
bool secureAddress(const NativeString& appID, const NativeString& owner, NativeStringView key,
                   std::string& subDomain, std::string& storeKey) {
    NativeString qualified;
    qualified.reserve(owner.size() + 1 + key.size());
    qualified.append(owner).append(1, u'.').append(key);
    return StringUtils::nativeToUTF8(appID, subDomain) &&
           StringUtils::nativeToUTF8(qualified, storeKey);
}

}  // namespace

q7::platform::Mutex PrefCacheManager::instanceLock_;
bool PrefCacheManager::created_ = false;

PrefCacheManager::PrefCacheManager(q7::prefs::SecureStore& secure) : secure_(secure) {}

// Pending requests are dropped unapplied; the caches go with the maps.
PrefCacheManager::~PrefCacheManager() = default;

int PrefCacheManager::createInstance() {
    q7::platform::LockGuard<q7::platform::Mutex> guard(instanceLock_);
    if (created_) {
        q7::log::hostLog(q7::log::kDebug, u"createInstance - instance already exists");
        return 1;
    }
    auto* manager = new (std::nothrow) PrefCacheManager(q7::prefs::processSecureStore());
    if (!manager) {
        q7::log::hostLog(q7::log::kError, u"createInstance - create new instance failed");
        return -1;
    }
    gInstance.store(manager, std::memory_order_release);
    q7::log::hostLog(q7::log::kDebug, u"createInstance - instance created");
    created_ = true;
    return 1;
}

void PrefCacheManager::destroyInstance() {
    q7::platform::LockGuard<q7::platform::Mutex> guard(instanceLock_);
    delete gInstance.exchange(nullptr, std::memory_order_acq_rel);
    created_ = false;
}

PrefCacheManager* PrefCacheManager::instance() {
    return gInstance.load(std::memory_order_acquire);
}

const NativeString& PrefCacheManager::owner(bool global) const {
    return global ? globalOwner_ : personGuid_;
}

PrefCacheManager::AppPrefCache& PrefCacheManager::cacheOf(const NativeString& appID) {
    auto it = appCaches_.find(appID);
    if (it == appCaches_.end())
        it = appCaches_.try_emplace(appID).first;
    return it->second;
}

bool PrefCacheManager::findCached(AppPrefCache& cache, const NativeString& key,
                                  NativeString& value) {
    if (auto it = cache.values.find(key); it != cache.values.end()) {
        value = it->second.value;
        return true;
    }
    std::string key8;
    if (cache.loads.empty() || !q7::prefs::snapshotKey(key, key8))
        return false;
    for (const LoadedFile& load : cache.loads) {
        if (load.snapshot.find(key8, value)) {
            cache.values.try_emplace(key, CachedValue{value, false, Origin::kStored});
            return true;
        }
    }
    return false;
}

const NativeString& PrefCacheManager::loadClearValue(AppPrefCache& cache, const NativeString& appID,
                                                     const NativeString& key,
                                                     const NativeString& defaultValue,
                                                     const NativeString& owner) {
    NativeString path;
    std::string bytes;
    CachedValue cached{NativeString(), false, Origin::kDefault};
    q7::prefs::PrefsSnapshot snapshot;
    if (q7::prefs::readPrefsFile(appID, owner, path, bytes) &&
        snapshot.load(std::move(bytes), path) && !snapshot.empty()) {
        std::string key8;
        if (q7::prefs::snapshotKey(key, key8) && snapshot.find(key8, cached.value))
            cached.origin = Origin::kStored;
        adoptLoad(cache, owner, std::move(snapshot));
    }
    if (cached.origin == Origin::kDefault)
        cached.value = defaultValue;
    return cache.values.try_emplace(key, std::move(cached)).first->second.value;
}

void PrefCacheManager::adoptLoad(AppPrefCache& cache, const NativeString& owner,
                                 q7::prefs::PrefsSnapshot&& fresh) {
    auto earlier = std::find_if(cache.loads.begin(), cache.loads.end(),
                                [&](const LoadedFile& load) { return load.owner == owner; });
    if (earlier == cache.loads.end()) {
        cache.loads.push_back(LoadedFile{owner, std::move(fresh)});
        return;
    }
    // An unchanged file: the earlier load answers the same.
    if (earlier->snapshot.sameEntries(fresh))
        return;
    // The earlier load goes and the fresh one answers last. Where that would change the
    // answer for a key the earlier load gave, its value is kept as an explicit entry.
    const q7::prefs::PrefsSnapshot& old = earlier->snapshot;
    std::string scratch;
    std::string otherScratch;
    NativeString key;
    for (size_t i = 0; i < old.size(); ++i) {
        const std::string_view key8 = old.keyAt(i);
        if (std::any_of(cache.loads.begin(), earlier, [&](const LoadedFile& load) {
                return load.snapshot.indexOf(key8) != load.snapshot.size();
            }))
            continue;  // an earlier load answers it, before and after
        const std::string_view value = old.valueAt(i, scratch);
        bool same = false;
        bool answered = false;
        for (auto later = earlier + 1; later != cache.loads.end() && !answered; ++later) {
            const size_t at = later->snapshot.indexOf(key8);
            if (at != later->snapshot.size()) {
                answered = true;
                same = later->snapshot.valueAt(at, otherScratch) == value;
            }
        }
        if (!answered) {
            const size_t at = fresh.indexOf(key8);
            same = at != fresh.size() && fresh.valueAt(at, otherScratch) == value;
        }
        if (same)
            continue;
        q7::base::toNative(key8, key);
        if (cache.values.count(key) == 0) {
            NativeString kept;
            old.valueAt(i, kept);
            cache.values.emplace(key, CachedValue{std::move(kept), false, Origin::kStored});
        }
    }
    cache.loads.erase(earlier);
    cache.loads.push_back(LoadedFile{owner, std::move(fresh)});
}

q7::prefs::SecureStatus PrefCacheManager::readSecure(const NativeString& appID,
                                                     const NativeString& owner,
                                                     const NativeString& key, NativeString& value) {
    std::string subDomain;
    std::string storeKey;
    if (!secureAddress(appID, owner, key, subDomain, storeKey))
        return q7::prefs::SecureStatus::kFailed;
    std::string stored;
    const q7::prefs::SecureStatus status =
        secure_.readValue(kSecureDomain, subDomain, storeKey, stored);
    if (status != q7::prefs::SecureStatus::kOk)
        return status;
    // A stored value that is no text is not a missing one.
    return StringUtils::utf8ToNative(stored.c_str(), value) ? status
                                                            : q7::prefs::SecureStatus::kFailed;
}

bool PrefCacheManager::writeSecure(const NativeString& appID, const NativeString& owner,
                                   const std::vector<SecureWrite>& writes,
                                   std::vector<q7::prefs::SecureStatus>& outcomes) {
    outcomes.clear();
    std::string subDomain;
    std::vector<q7::prefs::SecureEntry> converted;
    converted.reserve(writes.size());
    for (const SecureWrite& write : writes) {
        q7::prefs::SecureEntry entry;
        entry.onlyIfAbsent = write.onlyIfAbsent;
        // The conversion ends at a NUL and the store takes a NUL-terminated text: the value
        // would be cut short there, so it is refused whole.
        if (write.value.find(u'\0') != NativeStringView::npos ||
            !secureAddress(appID, owner, write.key, subDomain, entry.key) ||
            !StringUtils::nativeToUTF8(NativeString(write.value), entry.value)) {
            return false;
        }
        converted.push_back(std::move(entry));
    }
    return secure_.writeValues(kSecureDomain, subDomain, converted, outcomes) ==
           q7::prefs::SecureStatus::kOk;
}

int PrefCacheManager::copyValue(const NativeString& appID, const NativeString& key,
                                const NativeString& defaultValue, NativeString& value,
                                bool encrypted, bool global) {
    q7::log::hostLog(q7::log::kTrace, u"copyValue for %s <> %s <> %d", appID.c_str(), key.c_str(),
                     encrypted ? 1 : 0);
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    AppPrefCache& cache = cacheOf(appID);
    // A cached key answers whatever its mark; the encrypted argument is not consulted.
    if (findCached(cache, key, value))
        return 1;
    if (!encrypted) {
        value = loadClearValue(cache, appID, key, defaultValue, owner(global));
        return 1;
    }
    CachedValue cached{NativeString(), true, Origin::kStored};
    switch (readSecure(appID, owner(global), key, cached.value)) {
        case q7::prefs::SecureStatus::kOk:
            break;
        case q7::prefs::SecureStatus::kNotFound:
            // The store answered and holds nothing: the default stands in for the value,
            // and Save adds it where the store still holds nothing.
            cached.value = defaultValue;
            cached.origin = Origin::kDefault;
            break;
        default:
            // The store could not say what it holds. The host gets its default, but
            // nothing is cached: Save must not write it over a value that may well be
            // there, and the next read asks the store again.
            value = defaultValue;
            return 1;
    }
    value = cache.values.insert_or_assign(key, std::move(cached)).first->second.value;
    return 1;
}

int PrefCacheManager::setValue(const NativeString& appID, const NativeString& key,
                               const NativeString& value, bool encrypted, bool persist,
                               bool global) {
    q7::log::hostLog(q7::log::kTrace, u"setValue for %s <> %s <> %d <> %d", appID.c_str(),
                     key.c_str(), encrypted ? 1 : 0, persist ? 1 : 0);
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    if (!global && personGuid_.empty()) {
        q7::log::hostLog(
            q7::log::kWarn,
            u"Global flag is false and pguid is not yet set. Queueing the setValue request");
        pendingRequests_.push_back(PendingSetRequest{appID, key, value, encrypted, persist});
        return 0;
    }
    const NativeString& who = owner(global);
    CachedValue& cached =
        cacheOf(appID)
            .values.insert_or_assign(key, CachedValue{value, encrypted, Origin::kSet})
            .first->second;
    if (!persist)
        return 1;
    // The cache keeps the new value even when the write fails; a later Save tries again.
    std::vector<q7::prefs::SecureStatus> outcomes;
    const bool written = encrypted ? writeSecure(appID, who, {{key, value, false}}, outcomes)
                                   : q7::prefs::writePrefsProperty(appID, who, key, value);
    if (!written)
        return -1;
    cached.written |= global ? kGlobalBit : kPersonBit;
    return 1;
}

int PrefCacheManager::save(const NativeString& appID, bool global) {
    q7::log::hostLog(q7::log::kTrace, u"save for %s", appID.c_str());
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    auto found = appCaches_.find(appID);
    if (found == appCaches_.end())
        return 1;
    AppPrefCache& cache = found->second;
    const NativeString& who = owner(global);
    const unsigned char bit = global ? kGlobalBit : kPersonBit;
    // Only what this process owes this owner is written: values it set and defaults it
    // answered, once each. A value it merely read never overwrites what the file or store
    // holds now, which another process may have changed; a default goes only where the
    // file or store still lacks the key at the moment of writing.
    std::vector<SecureWrite> secure;
    std::vector<NativeStringView> secureKeys;
    for (const auto& [key, cached] : cache.values) {
        if (cached.encrypted && cached.owedTo(bit)) {
            secure.push_back({key, cached.value, cached.origin == Origin::kDefault});
            secureKeys.push_back(key);
        }
    }
    // The store first: a clear copy of an encrypted key goes only once the store has it.
    std::vector<q7::prefs::SecureStatus> outcomes;
    const bool secureOk = secure.empty() || writeSecure(appID, who, secure, outcomes);
    // Defaults that found a stored value: that value answers from now on, read afresh.
    std::vector<NativeString> superseded;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        auto it = cache.values.find(secureKeys[i]);
        if (outcomes[i] == q7::prefs::SecureStatus::kOk)
            it->second.written |= bit;
        else if (outcomes[i] == q7::prefs::SecureStatus::kPresent)
            superseded.emplace_back(it->first);
    }
    q7::prefs::PrefsEdit edit;
    for (auto& [key, cached] : cache.values) {
        if (cached.encrypted) {
            if (cached.origin == Origin::kStored || (cached.written & bit) != 0)
                edit.remove.emplace_hint(edit.remove.end(), key);
        } else if (cached.owedTo(bit)) {
            auto& into = cached.origin == Origin::kSet ? edit.set : edit.addIfMissing;
            into.emplace_hint(into.end(), key, cached.value);
        }
    }
    // The file is written even when the store failed, so that as much as possible lands.
    const bool clearOk = edit.empty() || q7::prefs::writePrefsFile(appID, who, edit);
    if (clearOk) {
        for (auto& [key, cached] : cache.values) {
            if (!cached.encrypted)
                cached.written |= bit;
        }
    }
    for (const NativeString& key : superseded) cache.values.erase(key);
    return secureOk && clearOk ? 1 : -1;
}

int PrefCacheManager::clearPrefCache(const NativeString& appID, bool) {
    q7::log::hostLog(q7::log::kTrace, u"clearPrefCache for %s", appID.c_str());
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    if (auto found = appCaches_.find(appID); found != appCaches_.end()) {
        found->second.values.clear();
        found->second.loads.clear();
    }
    return 1;
}

bool PrefCacheManager::takePending(PendingSetRequest& out) {
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    // Without a person every request would only queue itself again.
    if (pendingRequests_.empty() || personGuid_.empty())
        return false;
    out = std::move(pendingRequests_.front());
    pendingRequests_.pop_front();
    return true;
}

void PrefCacheManager::setPersonGuid(const NativeString& guid) {
    {
        q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
        personGuid_ = guid;
        appCaches_.clear();
    }
    PendingSetRequest request;
    while (takePending(request)) {
        if (setValue(request.appID, request.key, request.value, request.encrypted, request.persist,
                     false) != 1) {
            q7::log::hostLog(
                q7::log::kError,
                u"Processing pengin setValue requests. Failed to setValue for key = %s",
                request.key.c_str());
        }
    }
}

bool PrefCacheManager::hasOwner(bool global) {
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    return global || !personGuid_.empty();
}

int PrefCacheManager::listKeys(const NativeString& appID, bool encrypted, bool global,
                               std::vector<NativeString>& keys) {
    keys.clear();
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    if (!hasOwner(global))
        return -1;
    const NativeString& who = owner(global);
    if (encrypted) {
        std::string subDomain;
        std::string prefix;
        if (!secureAddress(appID, who, NativeStringView(), subDomain, prefix))
            return -1;
        std::vector<std::string> stored;
        if (secure_.listKeys(kSecureDomain, subDomain, stored) != q7::prefs::SecureStatus::kOk)
            return -1;
        NativeString key;
        for (const std::string& storeKey : stored) {
            if (storeKey.size() > prefix.size() &&
                storeKey.compare(0, prefix.size(), prefix) == 0 &&
                StringUtils::utf8ToNative(storeKey.c_str() + prefix.size(), key))
                keys.push_back(key);
        }
        return 1;
    }
    NativeString path;
    std::string bytes;
    if (!q7::prefs::readPrefsFile(appID, who, path, bytes)) {
        // A missing file holds no key; one that is there but cannot be read is not an
        // empty one.
        std::error_code error;
        const bool missing =
            q7::prefs::prefsFilePath(appID, who, path) &&
            std::filesystem::symlink_status(std::filesystem::path(path), error).type() ==
                std::filesystem::file_type::not_found;
        return missing ? 1 : -1;
    }
    q7::prefs::PrefsSnapshot snapshot;
    if (!snapshot.load(std::move(bytes), path))
        return -1;
    keys.reserve(snapshot.size());
    NativeString key;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        q7::base::toNative(snapshot.keyAt(i), key);
        keys.push_back(key);
    }
    return 1;
}

int PrefCacheManager::removeValue(const NativeString& appID, const NativeString& key,
                                  bool encrypted, bool global) {
    q7::log::hostLog(q7::log::kTrace, u"removeValue for %s <> %s <> %d", appID.c_str(), key.c_str(),
                     encrypted ? 1 : 0);
    q7::platform::LockGuard<q7::platform::RecursiveMutex> guard(lock_);
    if (!hasOwner(global))
        return -1;
    const NativeString& who = owner(global);
    bool removed = false;
    if (encrypted) {
        std::string subDomain;
        std::string storeKey;
        if (!secureAddress(appID, who, key, subDomain, storeKey))
            return -1;
        const q7::prefs::SecureStatus status =
            secure_.removeValue(kSecureDomain, subDomain, storeKey);
        if (status != q7::prefs::SecureStatus::kOk && status != q7::prefs::SecureStatus::kNotFound)
            return -1;
        removed = true;
    } else {
        q7::prefs::PrefsEdit edit;
        edit.remove.insert(key);
        removed = q7::prefs::writePrefsFile(appID, who, edit);
    }
    // The cache forgets the key only once it is gone from where it was stored, so a failed
    // removal changes nothing. A loaded copy of the owner's file still holds it: the file as
    // it is now takes its place, the other keys keeping their answers.
    if (!removed)
        return -1;
    auto found = appCaches_.find(appID);
    if (found == appCaches_.end())
        return 1;
    AppPrefCache& cache = found->second;
    const bool loaded = std::any_of(cache.loads.begin(), cache.loads.end(),
                                    [&](const LoadedFile& load) { return load.owner == who; });
    if (!encrypted && loaded) {
        NativeString path;
        std::string bytes;
        q7::prefs::PrefsSnapshot fresh;
        if (!q7::prefs::readPrefsFile(appID, who, path, bytes) ||
            !fresh.load(std::move(bytes), path))
            fresh = q7::prefs::PrefsSnapshot();
        adoptLoad(cache, who, std::move(fresh));
    }
    cache.values.erase(key);
    return 1;
}
