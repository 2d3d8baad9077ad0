/*
 * Turns a level number into the text shown in a log line; only exact values match, so 35 gives
 * "ALL", not the nearest level.
 */
#include "log/log_levels.h"

namespace vantu::level {

NativeStringView name(int32_t level) {
    switch (level) {
        case kTrace:
            return u"TRACE";
        case kDebug:
            return u"DEBUG";
        case kInfo:
            return u"INFO";
        case kWarn:
            return u"WARN";
        case kError:
            return u"ERROR";
        case kFatal:
            return u"FATAL";
        case kNone:
            return u"NONE";
        default:
            return u"ALL";
    }
}

}  // namespace vantu::level
