#include "log_capture.h"

#include <cstdarg>

#include "base/wide_format.h"
#include "log/host_log.h"

namespace q7xmltest {
namespace {

std::vector<LogEntry>& hostEntries() {
    static std::vector<LogEntry> entries;
    return entries;
}

NativeString orEmpty(const char16_t* text) {
    return text ? NativeString(text) : NativeString();
}

void hostLog(int32_t level, const char16_t* tag, const char16_t* component, const char16_t*,
             const char16_t*, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    NativeString text = q7::base::vformatWideString(format, args);
    va_end(args);
    hostEntries().push_back(
        LogEntry{level, orEmpty(tag), orEmpty(component), orEmpty(format), std::move(text), 0});
}

}  // namespace

HostLogCapture::HostLogCapture() {
    hostEntries().clear();
    q7::log::setHostCallback(&hostLog);
}

HostLogCapture::~HostLogCapture() {
    q7::log::setHostCallback(nullptr);
    hostEntries().clear();
}

const std::vector<LogEntry>& HostLogCapture::entries() const {
    return hostEntries();
}

void HostLogCapture::clear() {
    hostEntries().clear();
}

void FakeLogger::log(int32_t level, const char16_t* context1, const char16_t* context2,
                     const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    NativeString text = q7::base::vformatWideString(format, args);
    va_end(args);
    entries.push_back(LogEntry{level, orEmpty(context1), orEmpty(context2), orEmpty(format),
                               std::move(text), 13});
}

}  // namespace q7xmltest
