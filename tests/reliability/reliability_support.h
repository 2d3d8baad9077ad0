// Helpers of the reliability tests: the folder entries that are left, whether a log file
// holds only whole lines, and a small store reference opened through the database layer.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "log/log_file_reader.h"
#include "store/record_operations.h"
#include "store/store_session.h"
#include "store/vlt_ref.h"

namespace q7reliab {

// The names in folder, "." and ".." left out.
inline std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Empty when the log at path is a BOM followed by whole lines (every one ending in CR LF,
// with all ten fields); otherwise what is wrong with it.
inline std::string tornLine(const std::string& path) {
    const q7logtest::LogFile log = q7logtest::readLog(path);
    if (!log.exists)
        return "no log";
    if (!log.hasBom)
        return "no byte order mark";
    if (log.raw.size() % 2 != 0)
        return "odd byte count";
    const std::string crlf("\r\0\n\0", 4);
    if (log.raw.size() > 2 &&
        (log.raw.size() < 6 || log.raw.compare(log.raw.size() - 4, 4, crlf) != 0))
        return "last line not ended";
    for (const std::string& line : log.lines) {
        if (q7logtest::splitFields(line).size() != 10)
            return "torn line: " + line;
    }
    return {};
}

struct RefCloser {
    void operator()(VltRef* ref) const {
        vld_releaseRef(ref);
        delete ref;
    }
};
using RefPtr = std::unique_ptr<VltRef, RefCloser>;

inline RefPtr openStore(const std::string& path, VltStatus& status) {
    RefPtr ref(new VltRef);
    status = vld_openSession(ref.get(), path.c_str());
    return ref;
}

// The values of vlt_data_v2 at one address; "<read failed>" when the read fails.
inline std::vector<std::string> storedValues(VltRef* ref, const std::string& subDomain,
                                             const std::string& key) {
    VltRecordList records;
    if (vld_getRecordsWithFields(ref, {"value"}, "VRMT", subDomain, key, records, true) != kVldOk)
        return {"<read failed>"};
    std::vector<std::string> out;
    for (const VltRecord& record : records) out.push_back(record.value);
    return out;
}

}  // namespace q7reliab
