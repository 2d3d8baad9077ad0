// The one UTF-8 <-> UTF-16 conversion. Input ends at its first NUL; malformed input becomes
// U+FFFD instead of failing. The plain forms do not log, so the logger itself can use them;
// the checked forms tell how a conversion failed, for the families that report it
// (StringUtils, Utilities), and never throw.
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

// Appends the conversion of in to out (ASCII is widened in place).
void appendNative(NativeString& out, std::string_view in);

enum class ConversionStatus { Ok, NoMemory, Failed };

// Converts and assigns to out; on failure out keeps its earlier content.
ConversionStatus checkedToUtf8(NativeStringView in, std::string& out) noexcept;
ConversionStatus checkedToNative(std::string_view in, NativeString& out) noexcept;

// Length of a zero-terminated UTF-16 text.
size_t length(const char16_t* text);

}  // namespace q7::base
