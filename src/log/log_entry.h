// One message on its way from a logger to the log targets: level, the four column texts,
// two context texts, the message (or a format with its argument list) and the time.
// Narrow entries carry UTF-8 texts, wide entries UTF-16; column texts are always wide.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace vantu {

struct ColumnTexts {
    const char16_t* appName = u"";
    const char16_t* toolName = u"";
    const char16_t* moduleName = u"";
    const char16_t* tag = u"";  // the caller's tag, or the logger's sub-module name
};

template <typename Char>
struct LogEntry {
    int32_t level = 0;
    ColumnTexts columns;
    const Char* context1 = nullptr;  // absent texts are written empty
    const Char* context2 = nullptr;
    const Char* text = nullptr;  // the message, or the format when args is set
    va_list* args = nullptr;     // null: text is the finished message
    int64_t timeMillis = 0;      // 0: now
};

using NarrowEntry = LogEntry<char>;
using WideEntry = LogEntry<char16_t>;

}  // namespace vantu
