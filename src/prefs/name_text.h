// Texts that can be names of files and keys: a name holding a NUL or an unpaired surrogate
// would, once converted, be cut short or become U+FFFD and so equal another name.
#pragma once

#include <cstddef>

#include "base/native_string.h"

namespace q7::prefs {

inline bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The number of code units of the character at text[at]: 1 or 2, or 0 when it is a NUL or
// an unpaired surrogate.
inline size_t nameCharacterAt(NativeStringView text, size_t at) {
    const char16_t c = text[at];
    if (c == 0 || isLowSurrogate(c))
        return 0;
    if (!isHighSurrogate(c))
        return 1;
    return at + 1 < text.size() && isLowSurrogate(text[at + 1]) ? 2 : 0;
}

}  // namespace q7::prefs
