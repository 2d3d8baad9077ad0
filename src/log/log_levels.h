// The log levels of the file logger and their names as the log file shows them.
#pragma once

#include <cstdint>

#include "base/native_string.h"

namespace vantu::level {

inline constexpr int32_t kTrace = 10;
inline constexpr int32_t kDebug = 20;
inline constexpr int32_t kInfo = 30;
inline constexpr int32_t kWarn = 40;
inline constexpr int32_t kError = 50;
inline constexpr int32_t kFatal = 60;
inline constexpr int32_t kNone = 70;

// "TRACE" ... "FATAL", "NONE", and "ALL" for any other value.
NativeStringView name(int32_t level);

}  // namespace vantu::level
