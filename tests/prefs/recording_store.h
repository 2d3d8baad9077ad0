// A stand-in for the secure store that records every read and write and keeps what was
// written; the statuses it answers can be set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "prefs/secure_store.h"

namespace q7test {

using q7::prefs::SecureEntry;
using q7::prefs::SecureStatus;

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
                             const std::vector<SecureEntry>& entries) override {
        writes.push_back({domain + "|" + subDomain, entries});
        if (writeStatus != SecureStatus::kOk)
            return writeStatus;
        for (const auto& [key, value] : entries) stored[subDomain + "|" + key] = value;
        return SecureStatus::kOk;
    }

    struct Write {
        std::string where;
        std::vector<SecureEntry> entries;
    };
    std::map<std::string, std::string> stored;
    std::vector<std::string> reads;
    std::vector<Write> writes;
    SecureStatus readStatus = SecureStatus::kOk;
    SecureStatus writeStatus = SecureStatus::kOk;
};

}  // namespace q7test
