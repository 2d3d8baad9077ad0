// The one printf-style formatter for UTF-16 formats, as the host and the log targets read
// them: %s and %ls take a UTF-16 string, %hs a UTF-8 string; %d %i %u %x %X %p %c %%
// with flags, width, precision and the h, l, ll, z length modifiers.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "base/native_string.h"

namespace q7::base {

// Formats into buf (capacity in code units, terminator included), cutting longer output.
// Returns the number of units written, terminator excluded. capacity 0 writes nothing.
size_t formatWide(char16_t* buf, size_t capacity, const char16_t* format, va_list args);

// Formats into a growing string (no length limit).
NativeString vformatWideString(const char16_t* format, va_list args);
NativeString formatWideString(const char16_t* format, ...);

}  // namespace q7::base
