// Appends UTF-8 text to a native string without logging (the logger's own conversions):
// plain ASCII is widened in place, anything else goes through the silent conversion.
#pragma once

#include <string_view>

#include "base/native_string.h"

namespace vantu {

void appendUtf8(NativeString& out, std::string_view utf8);

}  // namespace vantu
