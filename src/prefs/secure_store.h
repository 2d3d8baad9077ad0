// SecureStore: the two operations the preferences manager needs from the secure value
// store, addressed by domain, sub-domain and key (UTF-8): read one value, and write one or
// several values of one sub-domain through one store reference. processSecureStore() is
// the store itself, reached through its interface: one reference per operation, released
// on every path.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace q7::prefs {

enum class SecureStatus {
    kOk,
    kUnavailable,  // no store reference could be had
    kNotFound,     // the store holds no value under the address
    kFailed,       // the store refused or failed the operation
};

// Key and value of one write, UTF-8.
using SecureEntry = std::pair<std::string, std::string>;

class SecureStore {
  public:
    virtual ~SecureStore() = default;

    // value is changed only on kOk.
    virtual SecureStatus readValue(const std::string& domain, const std::string& subDomain,
                                   const std::string& key, std::string& value) = 0;
    // Writes the entries in order; the first failing write ends the run with its status.
    virtual SecureStatus writeValues(const std::string& domain, const std::string& subDomain,
                                     const std::vector<SecureEntry>& entries) = 0;
};

// The secure value store of the process.
SecureStore& processSecureStore();

}  // namespace q7::prefs
