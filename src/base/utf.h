// Silent UTF-8 <-> UTF-16 conversions: no logging, so the logger itself can use them.
// Input ends at its first NUL; malformed input becomes U+FFFD instead of failing.
#pragma once

#include <string>
#include <string_view>

#include "base/native_string.h"

namespace q7::base {

// Converts and assigns to out; true on success (an empty input gives an empty output).
bool toUtf8(NativeStringView in, std::string& out);
bool toNative(std::string_view in, NativeString& out);

// Convenience forms for callers that cannot fail usefully.
std::string toUtf8(NativeStringView in);
NativeString toNative(std::string_view in);

// Length of a zero-terminated UTF-16 text.
size_t length(const char16_t* text);

}  // namespace q7::base
