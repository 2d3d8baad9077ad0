// The conversions underneath the logged families (StringUtils, Utilities): the silent
// conversions of base/utf.h, telling how they failed. Nothing throws; on failure the
// output keeps its earlier content.
#pragma once

#include <string>
#include <string_view>

#include "base/native_string.h"

namespace q7::base {

enum class ConversionStatus { Ok, NoMemory, Failed };

// Input ends at its first NUL; the result is assigned to out.
ConversionStatus checkedToUtf8(NativeStringView in, std::string& out) noexcept;
ConversionStatus checkedToNative(std::string_view in, NativeString& out) noexcept;

}  // namespace q7::base
