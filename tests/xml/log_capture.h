// Captures of the XML wrapper's messages: a fake host log callback (installed for the
// lifetime of a HostLogCapture) and a fake vantu::AbstractLogger. Each entry keeps the
// level, the texts in tag and component position, the raw format and the formatted text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/native_string.h"
#include "log/abstract_logger.h"

namespace q7xmltest {

struct LogEntry {
    int32_t level = 0;
    NativeString tag;        // host: tag position; logger: context1
    NativeString component;  // host: component position; logger: context2
    NativeString format;
    NativeString text;
    int slot = 0;  // logger slot used (13 for the wide log), 0 for the host
};

class HostLogCapture {
  public:
    HostLogCapture();
    ~HostLogCapture();
    HostLogCapture(const HostLogCapture&) = delete;
    HostLogCapture& operator=(const HostLogCapture&) = delete;
    const std::vector<LogEntry>& entries() const;
    void clear();
};

class FakeLogger : public vantu::AbstractLogger {
  public:
    std::vector<LogEntry> entries;

    void trace(const char*, ...) override { other(0); }
    void trace(const char16_t*, ...) override { other(1); }
    void debug(const char*, ...) override { other(2); }
    void debug(const char16_t*, ...) override { other(3); }
    void info(const char*, ...) override { other(4); }
    void info(const char16_t*, ...) override { other(5); }
    void warn(const char*, const char*, ...) override { other(6); }
    void warn(const char16_t*, const char16_t*, ...) override { other(7); }
    void error(const char*, const char*, ...) override { other(8); }
    void error(const char16_t*, const char16_t*, ...) override { other(9); }
    void fatal(const char*, const char*, ...) override { other(10); }
    void fatal(const char16_t*, const char16_t*, ...) override { other(11); }
    void log(int32_t, const char*, const char*, const char*, ...) override { other(12); }
    void log(int32_t level, const char16_t* context1, const char16_t* context2,
             const char16_t* format, ...) override;
    void vlog(int32_t, const char*, const char*, const char*, va_list) override { other(14); }
    void vlog(int32_t, const char16_t*, const char16_t*, const char16_t*, va_list) override {
        other(15);
    }

  private:
    void other(int slot) { entries.push_back(LogEntry{0, u"", u"", u"", u"", slot}); }
};

}  // namespace q7xmltest
