// A stand-in for the secure store that records every read and write and keeps what was
// written (a write only where absent leaves a stored value); the statuses it answers can be
// set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "prefs/secure_store.h"

namespace q7test {

using q7::prefs::SecureEntry;
using q7::prefs::SecureStatus;

// Keeps entries in a map in memory, addressed by subDomain and key joined with a bar; the domain
// appears in the logs but not in the address. Each call is logged before its status is checked, so
// refused calls are recorded too. readStatus governs readValue and listKeys, writeStatus governs
// writeValues and removeValue, and a status other than kOk is returned before the stored entries
// are touched.
class RecordingStore : public q7::prefs::SecureStore {
  public:
    SecureStatus readValue(const std::string& domain, const std::string& subDomain,
                           const std::string& key, std::string& value) override {
        reads.push_back(domain + "|" + subDomain + "|" + key);
        if (readStatus != SecureStatus::kOk)
            return readStatus;
        auto it = stored.find(subDomain + "|" + key);
        if (it == stored.end())
            return SecureStatus::kNotFound;
        value = it->second;
        return SecureStatus::kOk;
    }
    SecureStatus writeValues(const std::string& domain, const std::string& subDomain,
                             const std::vector<SecureEntry>& entries,
                             std::vector<SecureStatus>& outcomes) override {
        writes.push_back({domain + "|" + subDomain, entries});
        // Stays empty when the whole batch is refused; otherwise it gets one outcome per entry, in
        // the same order.
        outcomes.clear();
        if (writeStatus != SecureStatus::kOk)
            return writeStatus;
        for (const SecureEntry& entry : entries) {
            // try_emplace leaves an existing value alone and returns its position. With 1 stored,
            // writing 2 only if absent gives kPresent and keeps 1; without that condition the
            // assignment below makes it 2.
            const auto [it, added] = stored.try_emplace(subDomain + "|" + entry.key, entry.value);
            if (!added && entry.onlyIfAbsent) {
                outcomes.push_back(SecureStatus::kPresent);
                continue;
            }
            it->second = entry.value;
            outcomes.push_back(SecureStatus::kOk);
        }
        return SecureStatus::kOk;
    }
    SecureStatus listKeys(const std::string& domain, const std::string& subDomain,
                          std::vector<std::string>& keys) override {
        reads.push_back(domain + "|" + subDomain + "|*");
        keys.clear();
        if (readStatus != SecureStatus::kOk)
            return readStatus;
        const std::string prefix = subDomain + "|";
        // The bar in the prefix keeps subDomain "s" from matching "s2|k", while "s|k" yields "k".
        // Keys come out in the map's sorted order.
        for (const auto& [address, value] : stored) {
            if (address.rfind(prefix, 0) == 0)
                keys.push_back(address.substr(prefix.size()));
        }
        return SecureStatus::kOk;
    }
    SecureStatus removeValue(const std::string& domain, const std::string& subDomain,
                             const std::string& key) override {
        removals.push_back(domain + "|" + subDomain + "|" + key);
        if (writeStatus != SecureStatus::kOk)
            return writeStatus;
        return stored.erase(subDomain + "|" + key) == 1 ? SecureStatus::kOk
                                                        : SecureStatus::kNotFound;
    }

    struct Write {
        std::string where;
        std::vector<SecureEntry> entries;
    };
    std::map<std::string, std::string> stored;
    std::vector<std::string> reads;
    std::vector<Write> writes;
    std::vector<std::string> removals;
    SecureStatus readStatus = SecureStatus::kOk;
    SecureStatus writeStatus = SecureStatus::kOk;
};

}  // namespace q7test
