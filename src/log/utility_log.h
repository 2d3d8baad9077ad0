// The utility log route of the XML wrapper and the string conversions: an explicit
// logger first, else the host's log callback (tag "VantuUtils", the message tag as
// component), else the process-wide utility logger reference, else nothing.
#pragma once

#include <cstdint>

#include "log/abstract_logger.h"
#include "log/host_log.h"

namespace q7::log {

inline constexpr char16_t kUtilsTag[] = u"VantuUtils";

// The utility logger reference; cleared when the host initialises the extension.
vantu::AbstractLogger* utilityLogger();
void setUtilityLogger(vantu::AbstractLogger* logger);

template <typename... Args>
void utilityLog(vantu::AbstractLogger* explicitLogger, int32_t level, const char16_t* tag,
                const char16_t* format, Args... args) {
    if (explicitLogger) {
        explicitLogger->log(level, u"", tag, format, args...);
    } else if (HostLogCallback cb = hostCallback()) {
        cb(level, hostText(kUtilsTag), hostText(tag), hostText(u""), hostText(u""),
           hostText(format), args...);
    } else if (vantu::AbstractLogger* fallback = utilityLogger()) {
        fallback->log(level, u"", tag, format, args...);
    }
}

}  // namespace q7::log
