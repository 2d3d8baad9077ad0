/*
 * Carries out the SecureStore operations through the vlt_ functions and translates their result
 * codes into SecureStatus. Each operation takes a reference of its own, answers kUnavailable if it
 * gets none, and gives the reference back through ScopedRef on whichever return it leaves by. The
 * one store object holds no data, so nothing is carried from one call to the next.
 */
#include "prefs/secure_store.h"

#include <memory>

#include "store/vlt_interface.h"

namespace q7::prefs {
namespace {

// The reference of one operation, released on every path. A release that fails after the
// operation is logged by the store and does not change the operation's result.
struct RefRelease {
    // unique_ptr does not call this for a null pointer, so a failed vlt_createLibRef releases
    // nothing.
    void operator()(VltRef* ref) const { vlt_freeLibRef(&ref); }
};
using ScopedRef = std::unique_ptr<VltRef, RefRelease>;

class InterfaceSecureStore final : public SecureStore {
  public:
    SecureStatus readValue(const std::string& domain, const std::string& subDomain,
                           const std::string& key, std::string& value) override {
        ScopedRef ref(vlt_createLibRef());
        if (!ref)
            return SecureStatus::kUnavailable;
        // The value is read in two calls: the first passes no buffer and yields the size, the
        // second fills a buffer of that size. The buffer is local, so value stays untouched unless
        // the second call succeeds.
        size_t size = 0;
        int result = vlt_getValueForKey(ref.get(), domain.c_str(), subDomain.c_str(), key.c_str(),
                                        nullptr, &size);
        if (result == kVltOk && size > 0) {
            std::string buffer(size, '\0');
            char* data = buffer.data();
            result = vlt_getValueForKey(ref.get(), domain.c_str(), subDomain.c_str(), key.c_str(),
                                        &data, &size);
            if (result == kVltOk) {
                buffer.resize(buffer.find('\0'));
                value = std::move(buffer);
                return SecureStatus::kOk;
            }
        }
        // Reached when either call fails, and also when the first succeeds with size 0, which
        // therefore ends as kFailed and not as an empty value.
        return result == kVltErrNoRecord ? SecureStatus::kNotFound : SecureStatus::kFailed;
    }

    SecureStatus writeValues(const std::string& domain, const std::string& subDomain,
                             const std::vector<SecureEntry>& entries,
                             std::vector<SecureStatus>& outcomes) override {
        // Cleared before the reference is asked for, so that no outcomes of an earlier run remain
        // when the answer is kUnavailable.
        outcomes.clear();
        ScopedRef ref(vlt_createLibRef());
        if (!ref)
            return SecureStatus::kUnavailable;
        for (const SecureEntry& entry : entries) {
            const int result =
                entry.onlyIfAbsent
                    ? vlt_setValueForKeyIfAbsent(ref.get(), domain.c_str(), subDomain.c_str(),
                                                 entry.key.c_str(), entry.value.c_str())
                    : vlt_setValueForKey(ref.get(), domain.c_str(), subDomain.c_str(),
                                         entry.key.c_str(), entry.value.c_str());
            // A record already present is not a failure and the run goes on. A failing entry adds
            // no outcome: if the second of three entries fails, outcomes holds one status, the
            // third entry is not tried, and the first stays written.
            if (result != kVltOk && result != kVltRecordPresent)
                return SecureStatus::kFailed;
            outcomes.push_back(result == kVltOk ? SecureStatus::kOk : SecureStatus::kPresent);
        }
        return SecureStatus::kOk;
    }

    SecureStatus listKeys(const std::string& domain, const std::string& subDomain,
                          std::vector<std::string>& keys) override {
        keys.clear();
        ScopedRef ref(vlt_createLibRef());
        if (!ref)
            return SecureStatus::kUnavailable;
        return vlt_listKeys(ref.get(), domain.c_str(), subDomain.c_str(), keys) == kVltOk
                   ? SecureStatus::kOk
                   : SecureStatus::kFailed;
    }

    SecureStatus removeValue(const std::string& domain, const std::string& subDomain,
                             const std::string& key) override {
        ScopedRef ref(vlt_createLibRef());
        if (!ref)
            return SecureStatus::kUnavailable;
        // A missing record is kept apart from a failure, so a caller can treat removing an absent
        // key as it likes.
        switch (vlt_removeValueForKey(ref.get(), domain.c_str(), subDomain.c_str(), key.c_str())) {
            case kVltOk:
                return SecureStatus::kOk;
            case kVltErrNoRecord:
                return SecureStatus::kNotFound;
            default:
                return SecureStatus::kFailed;
        }
    }
};

}  // namespace

SecureStore& processSecureStore() {
    static InterfaceSecureStore store;
    return store;
}

}  // namespace q7::prefs
