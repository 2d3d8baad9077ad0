// Utilities: UTF-16 <-> UTF-8 conversions for paths and file texts, whose failures are
// reported to the file logger (tag "Utilities"). Input ends at its first NUL; malformed
// input is replaced, not refused; an empty input gives an empty output and true. On
// failure the output keeps its earlier content.
#pragma once

#include <string>

#include "base/native_string.h"

namespace Utilities {

bool wideToMultiByte(const NativeString& in, std::string& out);
bool multiByteToWide(const std::string& in, NativeString& out);
// A null input fails.
bool charArrayToWide(const char* maybeNull, NativeString& out);

}  // namespace Utilities
