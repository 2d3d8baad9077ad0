// SecureStore: the two operations the preferences manager needs from the secure value
// store, addressed by domain, sub-domain and key (UTF-8): read one value, telling "the store
// holds no value there" from a read that failed, and write one or several values of one
// sub-domain through one store reference, each either over what is stored or only where
// nothing is; list the keys of a sub-domain; remove one value from both tables.
// processSecureStore() is the store itself, reached through its interface: one reference per
// operation, released on every path.
#pragma once

#include <string>
#include <vector>

namespace q7::prefs {

enum class SecureStatus {
    kOk,
    kUnavailable,  // no store reference could be had
    kNotFound,     // the store holds no value under the address
    kFailed,       // the store refused or failed the operation
    kPresent,      // a write only where absent found a stored value and left it
};

// One write, UTF-8.
struct SecureEntry {
    std::string key;
    std::string value;
    bool onlyIfAbsent = false;  // written only while the store holds no value there
    bool operator==(const SecureEntry&) const = default;
};

class SecureStore {
  public:
    virtual ~SecureStore() = default;

    // value is changed only on kOk.
    virtual SecureStatus readValue(const std::string& domain, const std::string& subDomain,
                                   const std::string& key, std::string& value) = 0;
    // Writes the entries in order. outcomes gets the status of each entry tried: kOk
    // written, kPresent left. The first failing write ends the run with its status, which
    // is the result; else kOk.
    virtual SecureStatus writeValues(const std::string& domain, const std::string& subDomain,
                                     const std::vector<SecureEntry>& entries,
                                     std::vector<SecureStatus>& outcomes) = 0;
    // Every key stored under the sub-domain, sorted; keys is empty unless kOk.
    virtual SecureStatus listKeys(const std::string& domain, const std::string& subDomain,
                                  std::vector<std::string>& keys) = 0;
    // kOk removed, kNotFound when nothing was stored there, else the failure (nothing
    // removed).
    virtual SecureStatus removeValue(const std::string& domain, const std::string& subDomain,
                                     const std::string& key) = 0;
};

// The secure value store of the process.
SecureStore& processSecureStore();

}  // namespace q7::prefs
