// Helpers of the reliability tests: the folder entries that are left, whether a log file
// holds only whole lines, and a small store reference opened through the database layer.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/utf.h"
#include "log/log_file_reader.h"
#include "store/record_operations.h"
#include "store/store_session.h"
#include "store/vlt_ref.h"
#include "support/test_env.h"

namespace q7reliab {

using enum VltStatus;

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

// The lines of UTF-16LE log bytes from byte offset from (a line's start), as UTF-8 and
// without their CR LF; ended is false when the last one lacks its CR LF.
struct LogText {
    std::vector<std::string> lines;
    bool ended = true;
    bool odd = false;  // an odd number of bytes
};

inline LogText logText(const std::string& raw, size_t from) {
    LogText out;
    const size_t size = raw.size() > from ? raw.size() - from : 0;
    out.odd = size % 2 != 0;
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = from; i + 1 < raw.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                             (static_cast<unsigned char>(raw[i + 1]) << 8)));
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        out.lines.push_back(q7::base::toUtf8(std::u16string_view(text).substr(start, end - start)));
    if (start < text.size()) {
        out.ended = false;
        out.lines.push_back(q7::base::toUtf8(std::u16string_view(text).substr(start)));
    }
    return out;
}

// Empty when the log bytes from offset from are whole lines (each ending in CR LF, with all
// ten fields); otherwise what is wrong with them.
inline std::string tornLineIn(const std::string& raw, size_t from) {
    const LogText text = logText(raw, from);
    if (text.odd)
        return "odd byte count";
    if (!text.ended)
        return "last line not ended";
    for (const std::string& line : text.lines) {
        if (q7logtest::splitFields(line).size() != 10)
            return "torn line: " + line;
    }
    return {};
}

// How many bytes of UTF-16LE log bytes from offset from follow their last CR LF: the piece
// of a line that a killed writer left (the system may cut a write short when it kills).
inline size_t unendedTailBytes(const std::string& raw, size_t from) {
    size_t end = from;
    for (size_t i = from; i + 3 < raw.size(); i += 2) {
        if (raw.compare(i, 4, std::string("\r\0\n\0", 4)) == 0)
            end = i + 4;
    }
    return raw.size() > end ? raw.size() - end : 0;
}

// Empty when the log at path is a BOM followed by whole lines; with allowLastPiece, but for
// the piece of a line the last killed writer may have left at its very end (the next writer
// cuts it off).
inline std::string tornLine(const std::string& path, bool allowLastPiece = false) {
    if (!q7test::exists(path))
        return "no log";
    std::string raw = q7test::readText(path);
    if (raw.compare(0, 2, "\xFF\xFE") != 0)
        return "no byte order mark";
    if (allowLastPiece)
        raw.resize(raw.size() - unendedTailBytes(raw, 2));
    return tornLineIn(raw, 2);
}

// How many lines of the log bytes from offset from carry exactly message.
inline size_t linesWithMessage(const std::string& raw, size_t from, const std::string& message) {
    size_t count = 0;
    for (const std::string& line : logText(raw, from).lines) {
        const std::vector<std::string> fields = q7logtest::splitFields(line);
        count += fields.size() == 10 && fields[9] == message ? 1 : 0;
    }
    return count;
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
