#include "log/print.h"

#include <cstdarg>
#include <cstdio>

#include "base/utf.h"
#include "base/wide_format.h"
#include "log/file_logger.h"

namespace q7::log {
namespace {

constexpr size_t kMessageBuffer = 1023;
constexpr size_t kShortTag = 64;

// The tag's wide form without an allocation: tags are short ASCII names, widened into the
// caller's buffer; any other tag goes through the full conversion into fallback.
const char16_t* wideTag(const char* tag, char16_t (&buffer)[kShortTag], NativeString& fallback) {
    if (!tag)
        return u"";
    size_t i = 0;
    for (; tag[i] != '\0' && i + 1 < kShortTag; ++i) {
        const auto c = static_cast<unsigned char>(tag[i]);
        if (c >= 0x80)
            break;
        buffer[i] = static_cast<char16_t>(c);
    }
    if (tag[i] == '\0') {
        buffer[i] = u'\0';
        return buffer;
    }
    q7::base::appendNative(fallback, tag);
    return fallback.c_str();
}

void printNarrow(Logger& logger, int32_t level, const char* tag, const char* format, va_list args) {
    if (!format)
        return;
    char message[kMessageBuffer];
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    char16_t shortTag[kShortTag];
    NativeString longTag;
    logger.print(level, wideTag(tag, shortTag, longTag), message);
}

void printWide(Logger& logger, int32_t level, const char16_t* tag, const char16_t* format,
               va_list args) {
    if (!format)
        return;
    char16_t message[kMessageBuffer];
    q7::base::formatWide(message, kMessageBuffer, format, args);
    logger.print(level, tag ? tag : u"", message);
}

}  // namespace

// A disabled level returns after its one flag test.
#define Q7_PRINT_FUNCTION(NAME, CHAR, LEVEL, WRITER)                      \
    void NAME(Logger& logger, const CHAR* tag, const CHAR* format, ...) { \
        if (!logger.isEnabled(LEVEL))                                     \
            return;                                                       \
        va_list args;                                                     \
        va_start(args, format);                                           \
        WRITER(logger, LEVEL, tag, format, args);                         \
        va_end(args);                                                     \
    }

Q7_PRINT_FUNCTION(traceA, char, vantu::level::kTrace, printNarrow)
Q7_PRINT_FUNCTION(debugA, char, vantu::level::kDebug, printNarrow)
Q7_PRINT_FUNCTION(infoA, char, vantu::level::kInfo, printNarrow)
Q7_PRINT_FUNCTION(warnA, char, vantu::level::kWarn, printNarrow)
Q7_PRINT_FUNCTION(errorA, char, vantu::level::kError, printNarrow)

Q7_PRINT_FUNCTION(traceW, char16_t, vantu::level::kTrace, printWide)
Q7_PRINT_FUNCTION(debugW, char16_t, vantu::level::kDebug, printWide)
Q7_PRINT_FUNCTION(infoW, char16_t, vantu::level::kInfo, printWide)
Q7_PRINT_FUNCTION(warnW, char16_t, vantu::level::kWarn, printWide)
Q7_PRINT_FUNCTION(errorW, char16_t, vantu::level::kError, printWide)
Q7_PRINT_FUNCTION(fatalW, char16_t, vantu::level::kFatal, printWide)

#undef Q7_PRINT_FUNCTION

}  // namespace q7::log
