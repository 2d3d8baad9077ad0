// Helpers of the logging tests: reading a UTF-16LE log file back as UTF-8 lines, splitting
// a line into its fields, pinning the clock to a local time, and running a scenario in a
// child process (so that each scenario gets a fresh process-wide file logger).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/clock.h"
#include "support/test_env.h"

namespace q7logtest {

struct LogFile {
    bool exists = false;
    bool hasBom = false;             // starts with FF FE
    std::string raw;                 // the bytes as stored
    std::vector<std::string> lines;  // UTF-8, without their CR LF
};

inline LogFile readLog(const std::string& path) {
    LogFile log;
    log.exists = q7test::exists(path);
    log.raw = q7test::readText(path);
    size_t start = 0;
    if (log.raw.size() >= 2 && static_cast<unsigned char>(log.raw[0]) == 0xFF &&
        static_cast<unsigned char>(log.raw[1]) == 0xFE) {
        log.hasBom = true;
        start = 2;
    }
    NativeString text;
    for (size_t i = start; i + 1 < log.raw.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(log.raw[i]) |
                                             (static_cast<unsigned char>(log.raw[i + 1]) << 8)));
    }
    size_t from = 0;
    for (size_t end; (end = text.find(u"\r\n", from)) != NativeString::npos; from = end + 2) {
        log.lines.push_back(q7::base::toUtf8(NativeStringView(text).substr(from, end - from)));
    }
    if (from < text.size())
        log.lines.push_back(q7::base::toUtf8(NativeStringView(text).substr(from)));
    return log;
}

// The ten fields of a line: time, [LEVEL], app, tool, module, tag, context 1, context 2,
// thread id, message (which may itself hold the separator).
inline std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    while (fields.size() < 9) {
        const size_t at = line.find(" | ", from);
        if (at == std::string::npos)
            break;
        fields.push_back(line.substr(from, at - from));
        from = at + 3;
    }
    fields.push_back(line.substr(from));
    return fields;
}

// Lines whose message is exactly text.
inline std::vector<std::vector<std::string>> linesWithMessage(const LogFile& log,
                                                              const std::string& text) {
    std::vector<std::vector<std::string>> found;
    for (const std::string& line : log.lines) {
        std::vector<std::string> fields = splitFields(line);
        if (fields.size() == 10 && fields[9] == text)
            found.push_back(fields);
    }
    return found;
}

// Milliseconds since the epoch of a local date and time.
inline int64_t localMillis(int year, int month, int day, int hour, int minute, int second,
                           int millis) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) * 1000 + millis;
}

// 25 December 2026, 22:05:09.045 local time: "12/25/26 22:05:09:045".
inline int64_t christmasEvening() {
    return localMillis(2026, 12, 25, 22, 5, 9, 45);
}

// Log scenarios run in a forked child, so each gets a fresh file logger.
using q7test::runInChild;

inline std::string logPath(const q7test::ThrowawayHome& home) {
    return home.temp() + "/Kordo.log";
}

// Points the per-user temp folder (TMPDIR) at a fresh folder below a throwaway home for
// one case of a table, and back again afterwards.
class ScopedTempFolder {
  public:
    ScopedTempFolder(const q7test::ThrowawayHome& home, int index)
        : path_(home.root() + "/case-" + std::to_string(index)), saved_(home.temp()) {
        q7test::makeDirs(path_);
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScopedTempFolder() { ::setenv("TMPDIR", saved_.c_str(), 1); }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string saved_;
};

}  // namespace q7logtest
