// PrefCacheManager: the process-wide preferences manager. Per application it caches the
// values read or set and whether each belongs in the secure store; clear values come from
// and go to the ".prefs" files, encrypted ones through SecureStore. The owner of an
// operation is "default" when global, else the person GUID; the cache of an application is
// shared by both. Person writes that arrive before the GUID is known are queued and
// replayed by setPersonGuid. One recursive lock is held for each whole operation,
// file and store work included.
//
// Save writes what this process owes each owner: values it set and defaults it answered
// (the latter only where the file or store still lacks the key when written), once each; a
// value it only read never goes back over what another process may have written since. A
// default is owed only where the store answered that it holds nothing: after a read that
// failed the host gets its default, but nothing is cached, so the next read asks again.
//
// listKeys answers the keys the owner's file (clear) or the store (encrypted) holds, no
// values; removeValue takes a key out of the cache, the owner's file or the store, and
// never queues: without a person, a person's list or removal fails.
//
// Results: 1 success, 0 queued (setValue), -1 failure.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/native_string.h"
#include "platform/thread_annotations.h"
#include "prefs/prefs_snapshot.h"
#include "prefs/secure_store.h"

class PrefCacheManager {
  public:
    // The lock's name, kept for identification; no operating-system object carries it.
    static constexpr char16_t kLockName[] = u"VRMT.PREF.COREEXT.LOCK.ID";
    static constexpr char16_t kGlobalOwner[] = u"default";

    explicit PrefCacheManager(q7::prefs::SecureStore& secure);
    ~PrefCacheManager();
    PrefCacheManager(const PrefCacheManager&) = delete;
    PrefCacheManager& operator=(const PrefCacheManager&) = delete;

    // The singleton: createInstance builds it once (1; -1 when it cannot be allocated),
    // destroyInstance drops it with its queue and caches, instance() is null without one.
    static int createInstance() EXCLUDES(instanceLock_);
    static void destroyInstance() EXCLUDES(instanceLock_);
    static PrefCacheManager* instance();

    int copyValue(const NativeString& appID, const NativeString& key,
                  const NativeString& defaultValue, NativeString& value, bool encrypted,
                  bool global);
    int setValue(const NativeString& appID, const NativeString& key, const NativeString& value,
                 bool encrypted, bool persist, bool global);
    int save(const NativeString& appID, bool global);
    int clearPrefCache(const NativeString& appID, bool global);
    void setPersonGuid(const NativeString& guid);
    int listKeys(const NativeString& appID, bool encrypted, bool global,
                 std::vector<NativeString>& keys);
    int removeValue(const NativeString& appID, const NativeString& key, bool encrypted,
                    bool global);
    // False while a person's operation would have no owner.
    bool hasOwner(bool global);

  private:
    // Where a cached value came from, which decides what Save owes it.
    enum class Origin {
        kStored,   // read from a file or the store: Save never writes it
        kSet,      // set by this process: Save writes it
        kDefault,  // a default answered for a missing key: Save adds it where still missing
    };
    // The owners a value can be written for, as bits of CachedValue::written.
    static constexpr unsigned char kGlobalBit = 1;
    static constexpr unsigned char kPersonBit = 2;
    struct CachedValue {
        NativeString value;
        bool encrypted = false;  // belongs in the secure store
        Origin origin = Origin::kStored;
        unsigned char written = 0;  // owners whose file or store has it since it was cached
        bool owedTo(unsigned char owner) const {
            return origin != Origin::kStored && (written & owner) == 0;
        }
    };
    struct LoadedFile {
        NativeString owner;
        q7::prefs::PrefsSnapshot snapshot;
    };
    // Explicit entries (set, read from the store, defaults, promoted file values) answer
    // first, then the loaded files in load order: the earliest load of a key wins. One
    // loaded copy per owner's file at most, so memory stays bounded by the files.
    struct AppPrefCache {
        std::map<NativeString, CachedValue, std::less<>> values;
        std::vector<LoadedFile> loads;
    };
    struct PendingSetRequest {
        NativeString appID;
        NativeString key;
        NativeString value;
        bool encrypted = false;
        bool persist = false;
    };

    const NativeString& owner(bool global) const REQUIRES(lock_);
    AppPrefCache& cacheOf(const NativeString& appID) REQUIRES(lock_);
    // The cached value of key (a file value is promoted to an explicit entry); false when
    // neither an entry nor a loaded file holds it.
    bool findCached(AppPrefCache& cache, const NativeString& key, NativeString& value)
        REQUIRES(lock_);
    // Loads the owner's file as a snapshot and caches key from it, else defaultValue; the
    // value now cached.
    const NativeString& loadClearValue(AppPrefCache& cache, const NativeString& appID,
                                       const NativeString& key, const NativeString& defaultValue,
                                       const NativeString& owner) REQUIRES(lock_);
    // Keeps fresh as the owner's loaded file, replacing an earlier load of it; keys that
    // the earlier load answered keep their answers.
    void adoptLoad(AppPrefCache& cache, const NativeString& owner, q7::prefs::PrefsSnapshot&& fresh)
        REQUIRES(lock_);
    // kOk (value set), kNotFound when the store holds no value there, else the failure.
    q7::prefs::SecureStatus readSecure(const NativeString& appID, const NativeString& owner,
                                       const NativeString& key, NativeString& value)
        REQUIRES(lock_);
    struct SecureWrite {
        NativeStringView key;
        NativeStringView value;
        bool onlyIfAbsent = false;  // a default: written only where the store holds nothing
    };
    // One store reference for all writes, in order; outcomes as SecureStore::writeValues.
    bool writeSecure(const NativeString& appID, const NativeString& owner,
                     const std::vector<SecureWrite>& writes,
                     std::vector<q7::prefs::SecureStatus>& outcomes) REQUIRES(lock_);
    bool takePending(PendingSetRequest& out);

    // Serialises creation and destruction of the instance (the host does both once);
    // instance() reads the published pointer without it.
    static q7::platform::Mutex instanceLock_;
    static bool created_ GUARDED_BY(instanceLock_);

    q7::prefs::SecureStore& secure_;
    // Held for each whole operation, file and store work included.
    q7::platform::RecursiveMutex lock_;
    // Application caches are only ever looked up, never listed in order: the cheapest
    // order serves (length, then the raw units), sparing a unit-by-unit comparison.
    struct AppOrder {
        bool operator()(const NativeString& a, const NativeString& b) const {
            if (a.size() != b.size())
                return a.size() < b.size();
            return std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
        }
    };
    std::map<NativeString, AppPrefCache, AppOrder> appCaches_ GUARDED_BY(lock_);
    NativeString personGuid_ GUARDED_BY(lock_);
    std::deque<PendingSetRequest> pendingRequests_ GUARDED_BY(lock_);
    const NativeString globalOwner_ = kGlobalOwner;
};
