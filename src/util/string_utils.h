// StringUtils: UTF-16 <-> UTF-8 conversions whose failures are reported on the utility log
// route (tag "StringUtils", WARN), through the given logger first when there is one.
// Input ends at its first NUL; malformed input is replaced, not refused; an empty input
// gives an empty output. On failure the output keeps its earlier content.
#pragma once

#include <string>

#include "base/native_string.h"
#include "log/abstract_logger.h"

namespace StringUtils {

bool nativeToUTF8(const NativeString& in, std::string& out,
                  vantu::AbstractLogger* logger = nullptr);
// A null input fails (reported as a conversion failure).
bool utf8ToNative(const char* in, NativeString& out);

}  // namespace StringUtils
