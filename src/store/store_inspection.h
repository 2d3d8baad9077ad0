// A read-only look at the store for people and tools: where the file is (the local path,
// or the roaming store its migration link points at), whether the user-specific identity
// setting is on, SQLite's integrity check, and the addresses (domain, sub-domain, key) of
// the rows of both data tables, how many of those rows no key of this machine and user opens
// (values are sealed for the machine and the user that wrote them; such rows are kept and may
// open again on their own machine), and the set-aside copies of damaged stores. Never a value,
// a seed or a key. Nothing is created, migrated or repaired; the file is opened read-only, and
// not at all when it is not the user's own regular file.
#pragma once

#include <string>
#include <vector>

namespace q7::store {

struct StoreRowAddress {
    std::string table;  // "vlt_data_v2" or "vlt_data"
    std::string domain;
    std::string subDomain;
    std::string key;
};

struct StoreReport {
    std::string location;
    bool userSpecificIdentity = false;
    bool present = false;   // a file stands at the location
    std::string integrity;  // "ok", or what the check found (or why it could not run)
    std::vector<StoreRowAddress> rows;
    // Rows of both tables whose value no key of the key set opens (or that hold none).
    size_t unopenedRows = 0;
    std::vector<std::string> setAside;  // the set-aside copies of the store, newest first
};

// False only when the location cannot be had.
bool inspectStore(StoreReport& report);

}  // namespace q7::store
