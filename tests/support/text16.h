// ASCII test text as the UTF-16 text the host API takes (each byte one code unit).
#pragma once

#include <string>

namespace q7test {

inline std::u16string text16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace q7test
