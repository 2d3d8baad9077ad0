#include "log/print.h"

#include <cstdarg>
#include <cstdio>

#include "log/file_logger.h"
#include "log/native_text.h"
#include "util/wide_format.h"

namespace q7::print {
namespace {

constexpr size_t kMessageBuffer = 1023;

void printNarrow(Logger& logger, int32_t level, const char* tag, const char* format, va_list args) {
    if (!format)
        return;
    char message[kMessageBuffer];
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    // The tag's wide form is kept per thread so that no call allocates for it.
    thread_local NativeString wideTag;
    wideTag.clear();
    if (tag)
        vantu::appendUtf8(wideTag, tag);
    logger.print(level, wideTag.c_str(), message);
}

void printWide(Logger& logger, int32_t level, const char16_t* tag, const char16_t* format,
               va_list args) {
    if (!format)
        return;
    char16_t message[kMessageBuffer];
    q7::fmt::formatWide(message, kMessageBuffer, format, args);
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

}  // namespace q7::print
