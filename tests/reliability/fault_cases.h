// The fault cases of the reliability tests: every failing call with every error, the
// targets of a store fault, and the store's own integrity check.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "reliability/fault_switch.h"

namespace q7reliab {

using q7fault::Call;

struct Fault {
    Call call;
    int error;
};

inline std::vector<Fault> everyFault() {
    std::vector<Fault> faults;
    for (Call call : {Call::kOpen, Call::kWrite, Call::kSync, Call::kRename})
        for (int error : {ENOSPC, EIO, EACCES}) faults.push_back({call, error});
    return faults;
}

inline std::string describe(const Fault& fault) {
    return std::string(q7fault::callName(fault.call)) + " " + std::strerror(fault.error);
}

// "ok" when the store at path passes PRAGMA integrity_check.
inline std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &result, nullptr);
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return result;
}

// What a store fault hits: every file of the store's folder, the store file alone, or its
// journal alone (a full disk may refuse only the journal's creation).
inline const char* const kStoreTargets[] = {"", "vlt.db", "vlt.db-journal"};

inline std::function<bool(const std::string&)> storeTarget(const std::string& dir,
                                                           const char* name) {
    if (*name == '\0')
        return q7fault::inside(dir);
    return [path = dir + "/" + name](const std::string& p) { return p == path; };
}

}  // namespace q7reliab
