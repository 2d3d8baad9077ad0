#include "prefs/pref_cache_manager.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "log/host_log.h"
#include "prefs/prefs_files.h"
#include "util/string_utils.h"
#include "util/utf.h"

namespace {

constexpr char kSecureDomain[] = "VRMT";

std::atomic<PrefCacheManager*> gInstance{nullptr};
std::atomic<bool> gCreated{false};
// Serialises creation and destruction of the instance (the host does both once).
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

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

PrefCacheManager::PrefCacheManager(q7::prefs::SecureValues& secure) : secure_(secure) {}

// Pending requests are dropped unapplied; the caches go with the maps.
PrefCacheManager::~PrefCacheManager() = default;

int PrefCacheManager::createInstance() {
    std::lock_guard<std::mutex> guard(instanceMutex());
    if (gCreated.load(std::memory_order_acquire)) {
        q7::hostlog::log(q7::hostlog::kDebug, u"createInstance - instance already exists");
        return 1;
    }
    auto* manager = new (std::nothrow) PrefCacheManager(q7::prefs::processSecureValues());
    if (!manager) {
        q7::hostlog::log(q7::hostlog::kError, u"createInstance - create new instance failed");
        return -1;
    }
    gInstance.store(manager, std::memory_order_release);
    q7::hostlog::log(q7::hostlog::kDebug, u"createInstance - instance created");
    gCreated.store(true, std::memory_order_release);
    return 1;
}

void PrefCacheManager::destroyInstance() {
    std::lock_guard<std::mutex> guard(instanceMutex());
    delete gInstance.exchange(nullptr, std::memory_order_acq_rel);
    gCreated.store(false, std::memory_order_release);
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
    if (cache.snapshots.empty() || !q7::prefs::snapshotKey(key, key8))
        return false;
    for (const q7::prefs::PrefsSnapshot& snapshot : cache.snapshots) {
        if (snapshot.find(key8, value)) {
            cache.values.try_emplace(key, CachedValue{value, false});
            return true;
        }
    }
    return false;
}

void PrefCacheManager::loadClearValue(AppPrefCache& cache, const NativeString& appID,
                                      const NativeString& key, const NativeString& defaultValue,
                                      const NativeString& owner) {
    NativeString path;
    std::string bytes;
    NativeString found = defaultValue;
    q7::prefs::PrefsSnapshot snapshot;
    if (q7::prefs::readPrefsFile(appID, owner, path, bytes) && snapshot.load(bytes, path) &&
        !snapshot.empty()) {
        std::string key8;
        if (q7::prefs::snapshotKey(key, key8))
            snapshot.find(key8, found);
        // A load identical to an earlier one adds nothing; dropping it keeps repeated reads
        // of keys the file lacks from piling up copies of the file.
        if (std::none_of(
                cache.snapshots.begin(), cache.snapshots.end(),
                [&](const q7::prefs::PrefsSnapshot& s) { return s.sameEntries(snapshot); }))
            cache.snapshots.push_back(std::move(snapshot));
    }
    cache.values.try_emplace(key, CachedValue{std::move(found), false});
}

bool PrefCacheManager::readSecure(const NativeString& appID, const NativeString& owner,
                                  const NativeString& key, NativeString& value) {
    std::string subDomain;
    std::string storeKey;
    if (!secureAddress(appID, owner, key, subDomain, storeKey))
        return false;
    std::string stored;
    if (secure_.readValue(kSecureDomain, subDomain, storeKey, stored) !=
        q7::prefs::SecureStatus::kOk)
        return false;
    return StringUtils::utf8ToNative(stored.c_str(), value);
}

bool PrefCacheManager::writeSecure(
    const NativeString& appID, const NativeString& owner,
    const std::vector<std::pair<NativeStringView, NativeStringView>>& entries) {
    std::string subDomain;
    std::vector<q7::prefs::SecureEntry> converted;
    converted.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        q7::prefs::SecureEntry entry;
        if (!secureAddress(appID, owner, key, subDomain, entry.first) ||
            !StringUtils::nativeToUTF8(NativeString(value), entry.second)) {
            return false;
        }
        converted.push_back(std::move(entry));
    }
    return secure_.writeValues(kSecureDomain, subDomain, converted) == q7::prefs::SecureStatus::kOk;
}

int PrefCacheManager::copyValue(const NativeString& appID, const NativeString& key,
                                const NativeString& defaultValue, NativeString& value,
                                bool encrypted, bool global) {
    q7::hostlog::log(q7::hostlog::kTrace, u"copyValue for %s <> %s <> %d", appID.c_str(),
                     key.c_str(), encrypted ? 1 : 0);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    AppPrefCache& cache = cacheOf(appID);
    // A cached key answers whatever its mark; the encrypted argument is not consulted.
    if (findCached(cache, key, value))
        return 1;
    if (!encrypted) {
        loadClearValue(cache, appID, key, defaultValue, owner(global));
    } else {
        NativeString stored;
        if (!readSecure(appID, owner(global), key, stored))
            stored = defaultValue;
        cache.values.insert_or_assign(key, CachedValue{std::move(stored), true});
    }
    auto it = cache.values.find(key);
    if (it == cache.values.end())
        return -1;
    value = it->second.value;
    return 1;
}

int PrefCacheManager::setValue(const NativeString& appID, const NativeString& key,
                               const NativeString& value, bool encrypted, bool persist,
                               bool global) {
    q7::hostlog::log(q7::hostlog::kTrace, u"setValue for %s <> %s <> %d <> %d", appID.c_str(),
                     key.c_str(), encrypted ? 1 : 0, persist ? 1 : 0);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!global && personGuid_.empty()) {
        q7::hostlog::log(
            q7::hostlog::kWarn,
            u"Global flag is false and pguid is not yet set. Queueing the setValue request");
        pendingRequests_.push_back(PendingSetRequest{appID, key, value, encrypted, persist});
        return 0;
    }
    const NativeString& who = owner(global);
    cacheOf(appID).values.insert_or_assign(key, CachedValue{value, encrypted});
    if (!persist)
        return 1;
    // The cache keeps the new value even when the write fails.
    const bool written = encrypted ? writeSecure(appID, who, {{key, value}})
                                   : q7::prefs::writePrefsProperty(appID, who, key, value);
    return written ? 1 : -1;
}

int PrefCacheManager::save(const NativeString& appID, bool global) {
    q7::hostlog::log(q7::hostlog::kTrace, u"save for %s", appID.c_str());
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = appCaches_.find(appID);
    if (found == appCaches_.end())
        return 1;
    const AppPrefCache& cache = found->second;
    q7::prefs::PrefsMap clear;
    std::vector<std::pair<NativeStringView, NativeStringView>> secure;
    for (const auto& [key, cached] : cache.values) {
        if (cached.encrypted) {
            secure.emplace_back(key, cached.value);
        } else {
            clear.emplace_hint(clear.end(), key, cached.value);
        }
    }
    // The loaded files' values under keys without an entry; the earliest load wins.
    NativeString key;
    for (const q7::prefs::PrefsSnapshot& snapshot : cache.snapshots) {
        for (size_t i = 0; i < snapshot.size(); ++i) {
            q7::utf::toNative(snapshot.keyAt(i), key);
            if (cache.values.count(key) != 0)
                continue;
            auto [it, added] = clear.try_emplace(key);
            if (added)
                snapshot.valueAt(i, it->second);
        }
    }
    const NativeString& who = owner(global);
    bool ok = true;
    if (!clear.empty())
        ok = q7::prefs::writePrefsFile(appID, who, clear);
    // The store is written even when the file failed, so that as much as possible lands.
    if (!secure.empty())
        ok = writeSecure(appID, who, secure) && ok;
    return ok ? 1 : -1;
}

int PrefCacheManager::clearPrefCache(const NativeString& appID, bool) {
    q7::hostlog::log(q7::hostlog::kTrace, u"clearPrefCache for %s", appID.c_str());
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (auto found = appCaches_.find(appID); found != appCaches_.end()) {
        found->second.values.clear();
        found->second.snapshots.clear();
    }
    return 1;
}

bool PrefCacheManager::takePending(PendingSetRequest& out) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Without a person every request would only queue itself again.
    if (pendingRequests_.empty() || personGuid_.empty())
        return false;
    out = std::move(pendingRequests_.front());
    pendingRequests_.pop_front();
    return true;
}

void PrefCacheManager::setPersonGuid(const NativeString& guid) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        personGuid_ = guid;
        appCaches_.clear();
    }
    PendingSetRequest request;
    while (takePending(request)) {
        if (setValue(request.appID, request.key, request.value, request.encrypted, request.persist,
                     false) != 1) {
            q7::hostlog::log(
                q7::hostlog::kError,
                u"Processing pengin setValue requests. Failed to setValue for key = %s",
                request.key.c_str());
        }
    }
}
