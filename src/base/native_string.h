// The system's text types: NativeString holds UTF-16 code units ("wide" text),
// std::string holds UTF-8 ("narrow" text).
#pragma once

#include <string>
#include <string_view>

using NativeString = std::u16string;
using NativeStringView = std::u16string_view;
